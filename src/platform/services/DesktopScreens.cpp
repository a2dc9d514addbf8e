#include "platform/services/DesktopScreens.h"

#include <algorithm>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIText.h"

namespace eng {
namespace {

// Above every page of the game, below nothing: the services' screens cover the game.
constexpr int kSortingOrder = 1000;

constexpr Color kShade{0.02f, 0.02f, 0.07f, 0.78f};
constexpr Color kCard{0.11f, 0.13f, 0.26f, 1};
constexpr Color kRow{0.16f, 0.19f, 0.34f, 1};
constexpr Color kOwnRow{0.95f, 0.76f, 0.2f, 1};
constexpr Color kOwnText{0.08f, 0.08f, 0.16f, 1};
constexpr Color kMuted{0.72f, 0.76f, 0.93f, 1};
constexpr Color kGreen{0.165f, 0.616f, 0.361f, 1};
constexpr Color kSlate{0.33f, 0.37f, 0.5f, 1};
constexpr Color kBanner{0.1f, 0.12f, 0.24f, 1};
constexpr Color kToast{0.06f, 0.07f, 0.16f, 1};

void Hide(Ref<GameObject>& obj) {
    if (GameObject* o = obj.Get()) Scene::Current()->Destroy(o);
    obj = {};
}

bool Shown(const Ref<GameObject>& obj) { return obj.Get() != nullptr && !obj.Get()->PendingDestroy(); }

UIText* Label(GameObject* parent, const std::string& name, const std::string& text, const UILayout& layout,
              float size, Color color = White(), bool bold = false, TextAlign align = TextAlign::Center) {
    auto* t = UIBuilder::AddText(parent, name, text, layout, size, color, align, bold);
    t->shrinkToFit = true;
    return t;
}

UIButton* Button(GameObject* parent, const std::string& name, const std::string& label,
                 const UILayout& layout, Color color, std::function<void()> onClick, float fontSize = 60) {
    return UIBuilder::AddButton(parent, name, label, layout, std::move(onClick), nullptr, color, fontSize);
}

constexpr Color kPlateShadow{0, 0, 0, 0.5f};
constexpr Color kPlateEdge{0.55f, 0.6f, 0.86f, 1};

// A plate behind a banner or a note that lies over the HUD: a drop shadow and a light edge set it
// apart from the score and diamond plates under it, whatever the page shows there.
GameObject* Plate(GameObject* root, const std::string& name, const UILayout& layout) {
    GameObject* holder = UIBuilder::AddRect(root, name + "Plate", layout)->gameObject;
    UIBuilder::AddImage(holder, "Shadow", nullptr, UILayout::Fill(-10, -22, -10, -4), kPlateShadow);
    UIBuilder::AddImage(holder, "Edge", nullptr, UILayout::Fill(-5, -5, -5, -5), kPlateEdge);
    return holder;
}

} // namespace

GameObject* DesktopScreens::Root() {
    if (!Shown(_canvas)) {
        Scene* scene = Scene::Current();
        if (!scene) return nullptr;
        Scene::BuildScope scope(*scene);
        Canvas* canvas = UIBuilder::AddCanvas(*scene, "Services Canvas", kSortingOrder);
        canvas->gameObject->DontDestroyOnLoad();
        _canvas = canvas->gameObject;
    }
    return _canvas.Get();
}

void DesktopScreens::ShowSignIn(std::vector<std::string> names, size_t selected,
                                std::function<void(std::optional<std::string>)> done) {
    if (Shown(_signIn)) CloseSignIn(false);
    if (names.empty()) names.push_back("Player");
    _names = std::move(names);
    _selected = std::min(selected, _names.size() - 1);
    _signInDone = std::move(done);
    GameObject* root = Root();
    if (!root) {
        CloseSignIn(false);
        return;
    }
    Scene::BuildScope scope(*Scene::Current());
    GameObject* page = UIBuilder::AddPanel(root, "SignInPage", UILayout::Fill(), kShade);
    GameObject* card =
        UIBuilder::AddPanel(page, "Card", UILayout::At({0.5f, 0.5f}, {0, 60}, {900, 760}), kCard);
    Label(card, "Title", "Sign in", UILayout::At({0.5f, 1}, {0, -60}, {800, 110}, {0.5f, 1}), 84, White(),
          true);
    Label(card, "Caption", "Choose the name your scores go under",
          UILayout::At({0.5f, 1}, {0, -190}, {800, 70}, {0.5f, 1}), 44, kMuted);
    GameObject* field =
        UIBuilder::AddPanel(card, "NameField", UILayout::At({0.5f, 0.5f}, {0, 10}, {820, 150}), kRow);
    Button(
        field, "PreviousNameButton", "<", UILayout::At({0, 0.5f}, {10, 0}, {130, 130}, {0, 0.5f}), kSlate,
        [this] { StepName(-1); }, 80);
    _nameText = Label(field, "Name", _names[_selected], UILayout::At({0.5f, 0.5f}, {0, 0}, {520, 120}), 68,
                      White(), true);
    Button(
        field, "NextNameButton", ">", UILayout::At({1, 0.5f}, {-10, 0}, {130, 130}, {1, 0.5f}), kSlate,
        [this] { StepName(1); }, 80);
    Button(card, "SignInButton", "SIGN IN", UILayout::At({0.5f, 0}, {190, 70}, {360, 150}, {0.5f, 0}), kGreen,
           [this] { CloseSignIn(true); });
    Button(card, "CancelButton", "CANCEL", UILayout::At({0.5f, 0}, {-190, 70}, {360, 150}, {0.5f, 0}), kSlate,
           [this] { CloseSignIn(false); });
    _signIn = page;
}

void DesktopScreens::StepName(int by) {
    if (_names.empty()) return;
    const auto n = long(_names.size());
    _selected = size_t(((long(_selected) + by) % n + n) % n);
    RefreshName();
}

void DesktopScreens::RefreshName() {
    if (UIText* t = _nameText.Get()) t->text = SelectedName();
}

const std::string& DesktopScreens::SelectedName() const {
    static const std::string none;
    return _selected < _names.size() ? _names[_selected] : none;
}

void DesktopScreens::CloseSignIn(bool signIn) {
    std::optional<std::string> chosen;
    if (signIn && _selected < _names.size()) chosen = _names[_selected];
    Hide(_signIn);
    _nameText = {};
    // Moved out first: the answer may open the page again.
    auto done = std::move(_signInDone);
    _signInDone = nullptr;
    if (done) done(chosen);
}

void DesktopScreens::ShowLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& rows,
                                     const std::string& playerName, std::function<void()> onSignOut) {
    Hide(_leaderboard);
    GameObject* root = Root();
    if (!root) return;
    _rows = rows;
    Scene::BuildScope scope(*Scene::Current());
    GameObject* page = UIBuilder::AddPanel(root, "LeaderboardPage", UILayout::Fill(), kShade);
    GameObject* card =
        UIBuilder::AddPanel(page, "Card", UILayout::At({0.5f, 0.5f}, {0, 0}, {960, 1640}), kCard);
    Label(card, "Title", title, UILayout::At({0.5f, 1}, {0, -50}, {860, 110}, {0.5f, 1}), 84, White(), true);
    Label(card, "Player", "Signed in as " + playerName,
          UILayout::At({0.5f, 1}, {0, -170}, {860, 64}, {0.5f, 1}), 42, kMuted);
    constexpr float kRowH = 94, kTop = -260;
    if (rows.empty())
        Label(card, "Empty", "No scores yet: play a run!",
              UILayout::At({0.5f, 1}, {0, kTop - 40}, {860, 80}, {0.5f, 1}), 50, kMuted);
    for (size_t i = 0; i < rows.size(); ++i) {
        const LeaderboardRow& r = rows[i];
        // The player's own row may come after a gap (its rank is below the listed top).
        const bool gap = i > 0 && r.rank != rows[i - 1].rank + 1;
        const float y = kTop - float(i) * (kRowH + 8) - (gap ? 40.0f : 0.0f);
        GameObject* row = UIBuilder::AddPanel(card, "Row" + std::to_string(i),
                                              UILayout::At({0.5f, 1}, {0, y}, {880, kRowH}, {0.5f, 1}),
                                              r.own ? kOwnRow : kRow);
        const Color ink = r.own ? kOwnText : White();
        Label(row, "Rank", std::to_string(r.rank), UILayout::At({0, 0.5f}, {20, 0}, {110, 80}, {0, 0.5f}), 52,
              ink, true, TextAlign::Left);
        Label(row, "Name", r.own ? r.name + " (you)" : r.name,
              UILayout::At({0, 0.5f}, {140, 0}, {480, 80}, {0, 0.5f}), 50, ink, r.own, TextAlign::Left);
        Label(row, "Score", std::to_string(r.score), UILayout::At({1, 0.5f}, {-24, 0}, {230, 80}, {1, 0.5f}),
              52, ink, true, TextAlign::Right);
    }
    Button(card, "CloseButton", "CLOSE", UILayout::At({0.5f, 0}, {180, 50}, {380, 140}, {0.5f, 0}), kGreen,
           [this] { CloseLeaderboard(); });
    Button(
        card, "SignOutButton", "SIGN OUT", UILayout::At({0.5f, 0}, {-220, 50}, {300, 140}, {0.5f, 0}), kSlate,
        [this, onSignOut = std::move(onSignOut)] {
            CloseLeaderboard();
            if (onSignOut) onSignOut();
        },
        48);
    _leaderboard = page;
}

void DesktopScreens::CloseLeaderboard() {
    Hide(_leaderboard);
    _rows.clear();
}

void DesktopScreens::ShowBanner(const std::string& title, const std::string& text) {
    Hide(_banner);
    GameObject* root = Root();
    if (!root) return;
    Scene::BuildScope scope(*Scene::Current());
    GameObject* plate =
        Plate(root, "NotificationBanner", UILayout::At({0.5f, 1}, {0, -30}, {1020, 250}, {0.5f, 1}));
    // The whole banner is a button: a tap puts it away.
    UIButton* banner =
        Button(plate, "NotificationBanner", "", UILayout::Fill(), kBanner, [this] { Hide(_banner); });
    Label(banner->gameObject, "Title", title, UILayout::At({0, 1}, {40, -30}, {940, 80}, {0, 1}), 56, kOwnRow,
          true, TextAlign::Left);
    Label(banner->gameObject, "Text", text, UILayout::At({0, 0}, {40, 40}, {940, 90}, {0, 0}), 54, White(),
          false, TextAlign::Left);
    _banner = plate;
    _bannerText = title + ": " + text;
    _bannerUntil = Time::UnscaledTime() + kBannerSeconds;
}

void DesktopScreens::ShowToast(const std::string& text) {
    Hide(_toast);
    GameObject* root = Root();
    if (!root) return;
    Scene::BuildScope scope(*Scene::Current());
    GameObject* toast =
        Plate(root, "ShareConfirmation", UILayout::At({0.5f, 1}, {0, -30}, {860, 130}, {0.5f, 1}));
    // Pictures, not a panel: the confirmation never takes the finger from the game.
    UIBuilder::AddImage(toast, "Backdrop", nullptr, UILayout::Fill(), kToast);
    Label(toast, "Text", text, UILayout::Fill(30, 10, 30, 10), 48);
    _toast = toast;
    _toastText = text;
    _toastUntil = Time::UnscaledTime() + kToastSeconds;
}

void DesktopScreens::Tick() {
    const double now = Time::UnscaledTime();
    if (Shown(_banner) && now >= _bannerUntil) Hide(_banner);
    if (Shown(_toast) && now >= _toastUntil) Hide(_toast);
}

void DesktopScreens::Reset() {
    _signInDone = nullptr;
    _canvas = {};
    _signIn = _leaderboard = _banner = _toast = {};
    _nameText = {};
}

bool DesktopScreens::SignInShown() const { return Shown(_signIn); }
bool DesktopScreens::LeaderboardShown() const { return Shown(_leaderboard); }
bool DesktopScreens::BannerShown() const { return Shown(_banner); }
bool DesktopScreens::ToastShown() const { return Shown(_toast); }
std::string DesktopScreens::BannerText() const { return BannerShown() ? _bannerText : std::string(); }
std::string DesktopScreens::ToastText() const { return ToastShown() ? _toastText : std::string(); }

} // namespace eng
