#include "platform/debug/ImGuiLayer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h> // SetNextWindowScroll

#include <algorithm>
#include <cfloat>
#include <climits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/loop/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace eng {

struct ImGuiLayer::Impl {
    Renderer* renderer = nullptr;
    SDL_Window* window = nullptr; // null offscreen: no platform back end, the mouse is injected
    ImGuiContext* context = nullptr;
    bool platformReady = false;
    bool rendererReady = false;

    bool inFrame = false;
    bool inWindow = false;
    ImVec2 drag{0, 0};                              // drag of the current window's handle this frame
    int scrollDepth = 0;                            // scroll views open in the current window
    int scrollCount = 0;                            // scroll views begun in the current window, for their ids
    std::unordered_map<ImGuiID, ImVec2> lastScroll; // what BeginScroll returned last, per view

    // The pointer as the last mouse event placed it (window coordinates). Preferred to the back
    // end's polled position, which some X servers stop updating while a button is held.
    ImVec2 eventMouse{0, 0};
    bool haveEventMouse = false;

    size_t labelsThisFrame = 0;
    size_t labelsLastFrame = 0;

    bool wantsMouse = false;
    bool mouseCaptured = false; // a press that began over the GUI, held until released
    std::unordered_set<SDL_FingerID> capturedFingers;
};

namespace {

struct Registry {
    std::vector<std::pair<int, std::function<void()>>> passes;
    int nextToken = 1;
    ImGuiLayer* current = nullptr;
    Vec2 mouse{-1, -1};
    bool mouseInjected = false;
    bool mouseDown = false;
};

Registry& Reg() {
    static Registry r;
    return r;
}

constexpr float kOffscreenFrame = 1.0f / 60.0f; // headless frames are fixed, so is the GUI's clock

} // namespace

ImGuiLayer::ImGuiLayer() : _impl(new Impl) {}

ImGuiLayer::Impl* ImGuiLayer::Live() { return Reg().current ? Reg().current->_impl : nullptr; }

ImGuiLayer::Impl* ImGuiLayer::LiveWindow() {
    Impl* s = Live();
    return s && s->inFrame && s->inWindow ? s : nullptr;
}

ImGuiLayer::~ImGuiLayer() {
    if (_impl->context) {
        ImGui::SetCurrentContext(_impl->context);
        // Textures go while the renderer still exists (the engine clears overlays before it).
        if (_impl->rendererReady) ImGui_ImplSDLRenderer_Shutdown();
        if (_impl->platformReady) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(_impl->context);
    }
    if (Reg().current == this) Reg().current = nullptr;
    delete _impl;
}

bool ImGuiLayer::Attach(Engine& engine) {
    Renderer* renderer = engine.GetRenderer();
    if (!renderer) return false;
    auto& reg = Reg();
    if (reg.current) {
        Log::Warning("GUI layer: already attached to an engine; not attached again");
        return false;
    }
    auto layer = std::shared_ptr<ImGuiLayer>(new ImGuiLayer());
    Impl& s = *layer->_impl;
    s.renderer = renderer;
    s.window = engine.GetWindow() ? static_cast<SDL_Window*>(engine.GetWindow()->SdlWindow()) : nullptr;

    IMGUI_CHECKVERSION();
    s.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(s.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the console's placement is the game's, not a file beside it
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    if (s.window) {
        if (!ImGui_ImplSDL2_InitForSDLRenderer(s.window)) {
            Log::Error("GUI layer: cannot start the SDL input back end; the console stays off");
            return false; // layer goes with `layer`
        }
        s.platformReady = true;
    }
    if (!ImGui_ImplSDLRenderer_Init(static_cast<SDL_Renderer*>(renderer->SdlRenderer()))) {
        Log::Error("GUI layer: cannot start the SDL renderer back end; the console stays off");
        return false;
    }
    s.rendererReady = true;

    reg.current = layer.get();
    // The hook must not keep the layer alive: the engine keeps its hook past the renderer.
    std::weak_ptr<ImGuiLayer> weak = layer;
    engine.SetEventHook([weak](const void* sdlEvent) {
        auto l = weak.lock();
        return l && l->HandleEvent(sdlEvent);
    });
    engine.AddOverlay([layer](Renderer& r) {
        if (&r == layer->_impl->renderer) layer->DrawFrame();
    });
    return true;
}

bool ImGuiLayer::Active() { return Reg().current != nullptr; }

int ImGuiLayer::AddGuiPass(std::function<void()> pass) {
    auto& reg = Reg();
    const int token = reg.nextToken++;
    reg.passes.emplace_back(token, std::move(pass));
    return token;
}

void ImGuiLayer::RemoveGuiPass(int token) {
    std::erase_if(Reg().passes, [token](const auto& p) { return p.first == token; });
}

size_t ImGuiLayer::GuiPassCount() { return Reg().passes.size(); }

void ImGuiLayer::InjectMouse(Vec2 position, bool leftDown) {
    auto& reg = Reg();
    reg.mouse = position;
    reg.mouseDown = leftDown;
    reg.mouseInjected = true;
}

bool ImGuiLayer::WantsMouse() { return Live() && Live()->wantsMouse; }

void ImGuiLayer::DrawFrame() {
    Impl& s = *_impl;
    ImGui::SetCurrentContext(s.context);
    ImGuiIO& io = ImGui::GetIO();
    const float outW = float(std::max(0, s.renderer->Width()));
    const float outH = float(std::max(0, s.renderer->Height()));

    ImGui_ImplSDLRenderer_NewFrame();
    if (s.platformReady) {
        ImGui_ImplSDL2_NewFrame();
        if (s.haveEventMouse) io.MousePos = s.eventMouse;
        // The back end works in window coordinates; the game and the console use output pixels.
        int winW = 1, winH = 1;
        SDL_GetWindowSize(s.window, &winW, &winH);
        if (io.MousePos.x != -FLT_MAX && winW > 0 && winH > 0)
            io.MousePos = ImVec2(io.MousePos.x * outW / float(winW), io.MousePos.y * outH / float(winH));
        if (io.DeltaTime <= 0) io.DeltaTime = 1e-5f; // two frames within one counter tick
    } else {
        const auto& reg = Reg();
        io.DeltaTime = kOffscreenFrame;
        io.MousePos = reg.mouseInjected ? ImVec2(reg.mouse.x, reg.mouse.y) : ImVec2(-FLT_MAX, -FLT_MAX);
        io.MouseDown[0] = reg.mouseInjected && reg.mouseDown;
    }
    io.DisplaySize = ImVec2(outW, outH);
    io.DisplayFramebufferScale = ImVec2(1, 1);

    ImGui::NewFrame();
    s.labelsThisFrame = 0;
    s.inFrame = true;
    // A snapshot: a pass may add or remove passes (its object hidden) while it runs.
    const auto passes = Reg().passes;
    for (const auto& [token, pass] : passes) {
        const auto& live = Reg().passes;
        const bool stillThere =
            std::any_of(live.begin(), live.end(), [t = token](const auto& p) { return p.first == t; });
        if (stillThere && pass) pass();
    }
    s.inFrame = false;
    s.labelsLastFrame = s.labelsThisFrame;
    ImGui::Render();
    // Only when the console shows: drawing through SDL has the renderer draw the next frame whole.
    if (ImGui::GetDrawData()->TotalVtxCount > 0) {
        s.renderer->Flush(); // the pages' last fill goes under the console
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    }
    s.wantsMouse = io.WantCaptureMouse;
}

bool ImGuiLayer::HandleEvent(const void* sdlEvent) {
    Impl& s = *_impl;
    if (!s.platformReady || !sdlEvent) return false;
    ImGui::SetCurrentContext(s.context);
    const SDL_Event& ev = *static_cast<const SDL_Event*>(sdlEvent);
    ImGui_ImplSDL2_ProcessEvent(&ev);
    if (ev.type == SDL_MOUSEMOTION) {
        s.eventMouse = ImVec2(float(ev.motion.x), float(ev.motion.y));
        s.haveEventMouse = true;
    } else if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) {
        s.eventMouse = ImVec2(float(ev.button.x), float(ev.button.y));
        s.haveEventMouse = true;
    } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_LEAVE && !s.mouseCaptured) {
        s.haveEventMouse = false; // back to the back end's position (off the window)
    }
    // Only presses that begin over the GUI are kept from the game, with the rest of that press;
    // keys always reach the game (the console's own toggle key among them).
    switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (!s.wantsMouse) return false;
        if (ev.button.button == SDL_BUTTON_LEFT) s.mouseCaptured = true;
        return true;
    case SDL_MOUSEMOTION: return s.mouseCaptured;
    case SDL_MOUSEBUTTONUP:
        if (ev.button.button != SDL_BUTTON_LEFT || !s.mouseCaptured) return false;
        s.mouseCaptured = false;
        return true;
    case SDL_MOUSEWHEEL: return s.wantsMouse;
    case SDL_FINGERDOWN:
        // SDL sends a touch's mouse press before the touch itself.
        if (!s.mouseCaptured) return false;
        s.capturedFingers.insert(ev.tfinger.fingerId);
        return true;
    case SDL_FINGERMOTION: return s.capturedFingers.count(ev.tfinger.fingerId) > 0;
    case SDL_FINGERUP: return s.capturedFingers.erase(ev.tfinger.fingerId) > 0;
    default: return false;
    }
}

GuiRect ImGuiLayer::Window(int id, const GuiRect& rect, const std::string& title,
                           const std::function<void(int id)>& content) {
    Impl* s = Live();
    if (!s || !s->inFrame || s->inWindow) return rect;
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(std::max(rect.width, 1.0f), std::max(rect.height, 1.0f)),
                             ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    // "###id" keys the window by id alone, so the title may change without losing its state.
    const std::string name = title + "###" + std::to_string(id);
    s->inWindow = true;
    s->drag = ImVec2(0, 0);
    s->scrollDepth = 0;
    s->scrollCount = 0;
    if (ImGui::Begin(name.c_str(), nullptr, flags) && content) content(id);
    while (s->scrollDepth > 0) EndScroll();
    ImGui::End();
    s->inWindow = false;
    return {rect.x + s->drag.x, rect.y + s->drag.y, rect.width, rect.height};
}

Vec2 ImGuiLayer::BeginScroll(Vec2 position, int rowsBelow) {
    Impl* s = LiveWindow();
    if (!s) return position;
    const std::string name = "##scroll" + std::to_string(s->scrollCount++);
    const ImGuiID id = ImGui::GetID(name.c_str());
    const ImVec2 wanted(std::max(0.0f, position.x), std::max(0.0f, position.y));
    // Only a position the caller changed is pushed, so the wheel and the bar keep working when
    // the caller stores and hands back what it was given.
    auto last = s->lastScroll.find(id);
    if (last == s->lastScroll.end() || last->second.x != wanted.x || last->second.y != wanted.y)
        ImGui::SetNextWindowScroll(wanted);
    const float below = float(std::max(0, rowsBelow)) * ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild(id, ImVec2(0, below > 0 ? -below : 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    ++s->scrollDepth;
    const ImVec2 now(ImGui::GetScrollX(), ImGui::GetScrollY());
    s->lastScroll[id] = now;
    return {now.x, now.y};
}

void ImGuiLayer::EndScroll() {
    Impl* s = LiveWindow();
    if (!s || s->scrollDepth == 0) return;
    ImGui::EndChild();
    --s->scrollDepth;
}

void ImGuiLayer::Label(const std::string& text, Color color) {
    Impl* s = LiveWindow();
    if (!s) return;
    ++s->labelsThisFrame;
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(color.r, color.g, color.b, color.a));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void ImGuiLayer::ClippedLines(size_t count, const std::function<void(size_t index)>& line) {
    if (!LiveWindow() || count == 0 || !line) return;
    ImGuiListClipper clipper;
    clipper.Begin(int(std::min<size_t>(count, size_t(INT_MAX))));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) line(size_t(i));
    clipper.End();
}

size_t ImGuiLayer::LabelsDrawnLastFrame() {
    Impl* s = Live();
    return s ? s->labelsLastFrame : 0;
}

namespace {
void Tooltip(const std::string& tooltip) {
    if (!tooltip.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip.c_str());
}
} // namespace

bool ImGuiLayer::Button(const std::string& label, const std::string& tooltip) {
    if (!LiveWindow()) return false;
    const bool clicked = ImGui::Button(label.c_str());
    Tooltip(tooltip);
    return clicked;
}

bool ImGuiLayer::Toggle(const std::string& label, const std::string& tooltip, bool& value) {
    if (!LiveWindow()) return false;
    bool v = value;
    const bool changed = ImGui::Checkbox(label.c_str(), &v);
    Tooltip(tooltip);
    value = v;
    return changed;
}

void ImGuiLayer::SameLine() {
    if (LiveWindow()) ImGui::SameLine();
}

void ImGuiLayer::DragWindow(const GuiRect& region) {
    Impl* s = LiveWindow();
    if (!s || s->scrollDepth > 0) return; // only the window itself, not a view inside it
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const float x0 = std::max(pos.x, pos.x + region.x);
    const float y0 = std::max(pos.y, pos.y + region.y);
    const float x1 = std::min(pos.x + size.x, pos.x + region.x + region.width);
    const float y1 = std::min(pos.y + size.y, pos.y + region.y + region.height);
    if (x1 - x0 < 1 || y1 - y0 < 1) return;
    // The handle may cover the title bar, outside the content's clip; put the cursor back so the
    // layout of the content is unchanged.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    ImGui::PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
    ImGui::SetCursorScreenPos(ImVec2(x0, y0));
    ImGui::InvisibleButton("##drag", ImVec2(x1 - x0, y1 - y0));
    // The press itself does not move the window; each later frame it is held moves it by the
    // pointer's movement.
    if (ImGui::IsItemActive() && !ImGui::IsItemActivated()) {
        const ImVec2 d = ImGui::GetIO().MouseDelta;
        s->drag = ImVec2(s->drag.x + d.x, s->drag.y + d.y);
    }
    ImGui::PopClipRect();
    ImGui::SetCursorScreenPos(cursor);
}

} // namespace eng
