/*
 * Builds the sign-in page, the leaderboard, the banner and the toast from UI objects under one
 * shared canvas, and keeps the state behind them. Showing one first takes down what was shown of
 * the same kind, and taps come back through the buttons' callbacks. Tick has to run regularly: it
 * feeds typed text to the sign-in page and removes the banner and the toast when their deadlines
 * pass. Closing the sign-in page hands the chosen name, or nothing, to the callback it was opened
 * with.
 */
#include "platform/services/DesktopScreens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/input/TextEntry.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

namespace eng {
namespace {

// Above every page of the game, below nothing: the services' screens cover the game.
constexpr int kSortingOrder = 1000;

// Only the shade is see-through: at 0.78 alpha about a fifth of the game still shows behind a
// page.
constexpr Color kShade{0.02f, 0.02f, 0.07f, 0.78f};
constexpr Color kCard{0.11f, 0.13f, 0.26f, 1};
constexpr Color kRow{0.16f, 0.19f, 0.34f, 1};
constexpr Color kOwnRow{0.95f, 0.76f, 0.2f, 1};
// Dark ink for text on the bright kOwnRow, where the white used elsewhere would be hard to read.
constexpr Color kOwnText{0.08f, 0.08f, 0.16f, 1};
constexpr Color kMuted{0.72f, 0.76f, 0.93f, 1};
constexpr Color kGreen{0.165f, 0.616f, 0.361f, 1};
constexpr Color kSlate{0.33f, 0.37f, 0.5f, 1};
constexpr Color kBanner{0.1f, 0.12f, 0.24f, 1};
constexpr Color kToast{0.06f, 0.07f, 0.16f, 1};

// Clearing the reference as well makes Shown answer false at once, whenever the object itself
// goes. An empty reference is fine: there is nothing to destroy.
void Hide(Ref<GameObject>& obj) {
    if (GameObject* o = obj.Get()) Scene::Current()->Destroy(o);
    obj = {};
}

// An object waiting to be destroyed still resolves through its reference, so it has to be ruled
// out separately.
bool Shown(const Ref<GameObject>& obj) { return obj.Get() != nullptr && !obj.Get()->PendingDestroy(); }

// The boxes have fixed sizes while names, titles and scores vary in length, hence shrinkToFit on
// every label made here.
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

// A white rectangle with round corners of radius r (a pill when r is half the height), tinted where
// it is drawn. SVG text, so it is sharp at every size; one per size.
SpriteRef RoundedSprite(float w, float h, float r) {
    // The fixed text is about 134 characters; eight ints of at most 11 characters each still fit.
    char svg[320];
    std::snprintf(svg, sizeof svg,
                  "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' viewBox='0 0 %d %d'>"
                  "<rect width='%d' height='%d' rx='%d' ry='%d' fill='#ffffff'/></svg>",
                  int(w), int(h), int(w), int(h), int(w), int(h), int(r), int(r));
    // The picture is drawn in whole units while the sprite keeps the exact size: a leaderboard row
    // 70.08 high gets a picture 70 high.
    return MakeSprite("rounded_" + std::to_string(int(w)) + "x" + std::to_string(int(h)), svg, w, h);
}
SpriteRef Pill(float w, float h) { return RoundedSprite(w, h, h / 2); }

// A group with a rounded backdrop of `color`; a finger on it goes to what lies behind (the page's shade).
GameObject* Rounded(GameObject* parent, const std::string& name, const UILayout& layout, Color color,
                    float r) {
    GameObject* g = UIBuilder::AddRect(parent, name, layout)->gameObject;
    // The backdrop's picture is made from the layout's own size, so the layout must carry a real
    // one, as those from UILayout::At do here.
    const float w = layout.size.x, h = layout.size.y;
    UIBuilder::AddImage(g, "Backdrop", RoundedSprite(w, h, r), UILayout::Fill(), color);
    return g;
}

constexpr Color kPlateShadow{0, 0, 0, 0.5f};
constexpr Color kPlateEdge{0.55f, 0.6f, 0.86f, 1};

// A plate behind a banner or a note that lies over the HUD: a drop shadow and a light edge set it
// apart from the score and diamond plates under it, whatever the page shows there.
GameObject* Plate(GameObject* root, const std::string& name, const UILayout& layout) {
    GameObject* holder = UIBuilder::AddRect(root, name + "Plate", layout)->gameObject;
    // Negative margins let the shadow and the edge stick out past the holder. The caller then adds
    // a face that fills the holder, which leaves a rim of 5 units of the edge in view.
    UIBuilder::AddImage(holder, "Shadow", nullptr, UILayout::Fill(-10, -22, -10, -4), kPlateShadow);
    UIBuilder::AddImage(holder, "Edge", nullptr, UILayout::Fill(-5, -5, -5, -5), kPlateEdge);
    return holder;
}

} // namespace

// The canvas is made when first needed and shared by everything shown here; it is made anew if it
// has been destroyed since. Null means there is no current scene to build in, and each caller has
// to handle that.
GameObject* DesktopScreens::Root() {
    if (!Shown(_canvas)) {
        Scene* scene = Scene::Current();
        if (!scene) return nullptr;
        Scene::BuildScope scope(*scene);
        Canvas* canvas = UIBuilder::AddCanvas(*scene, "Services Canvas", kSortingOrder);
        // Pages and notes hang under this canvas, so it must outlast a change of scene for them to
        // stay up.
        canvas->gameObject->DontDestroyOnLoad();
        _canvas = canvas->gameObject;
    }
    return _canvas.Get();
}

void DesktopScreens::ShowSignIn(std::vector<std::string> names, size_t selected,
                                std::function<void(std::optional<std::string>)> done) {
    // A page still open is answered as cancelled, so the earlier caller hears back before its
    // callback is replaced.
    if (Shown(_signIn)) CloseSignIn(false);
    // At least one name must exist, for the index below and for the arrows.
    if (names.empty()) names.push_back("Player");
    _names = std::move(names);
    // An index past the end falls on the last name: 5 with three names becomes 2.
    _selected = std::min(selected, _names.size() - 1);
    _typed = _names[_selected];
    // Marks the name as a suggestion, which the first accepted letter replaces.
    _offered = true;
    TextEntry::Begin(_typed);
    // Stored before the root is asked for, since the failure path below answers through it.
    _signInDone = std::move(done);
    GameObject* root = Root();
    if (!root) {
        // With nowhere to build the page, closing still ends the text entry and tells the caller
        // that nobody signed in.
        CloseSignIn(false);
        return;
    }
    Scene::BuildScope scope(*Scene::Current());
    GameObject* page = UIBuilder::AddPanel(root, "SignInPage", UILayout::Fill(), kShade);
    // Rounded like the leaderboard's card: the name in a pill between round arrows, pill buttons.
    GameObject* card = Rounded(page, "Card", UILayout::At({0.5f, 0.5f}, {0, 60}, {900, 760}), kCard, 64);
    Label(card, "Title", "Sign in", UILayout::At({0.5f, 1}, {0, -60}, {800, 110}, {0.5f, 1}), 84, White(),
          true);
    Label(card, "Caption", "Tap the name to type yours, or pick one",
          UILayout::At({0.5f, 1}, {0, -190}, {800, 70}, {0.5f, 1}), 44, kMuted);
    GameObject* field = Rounded(card, "NameField", UILayout::At({0.5f, 0.5f}, {0, 10}, {820, 150}), kRow, 75);
    // A radius of half the side makes a circle; both arrows share the one sprite.
    const SpriteRef round = RoundedSprite(130, 130, 65);
    UIBuilder::AddButton(
        field, "PreviousNameButton", "<", UILayout::At({0, 0.5f}, {10, 0}, {130, 130}, {0, 0.5f}),
        [this] { StepName(-1); }, round, kSlate, 80);
    // The arrows take 140 at each end of the 820 wide field, which leaves 540 for this label of
    // 520. The reference is kept so that RefreshName can change the text and Tick can find its
    // place.
    _nameText = Label(field, "Name", _names[_selected], UILayout::At({0.5f, 0.5f}, {0, 0}, {520, 120}), 68,
                      White(), true);
    UIBuilder::AddButton(
        field, "NextNameButton", ">", UILayout::At({1, 0.5f}, {-10, 0}, {130, 130}, {1, 0.5f}),
        [this] { StepName(1); }, round, kSlate, 80);
    UIBuilder::AddButton(
        card, "SignInButton", "SIGN IN", UILayout::At({0.5f, 0}, {190, 70}, {360, 150}, {0.5f, 0}),
        [this] { CloseSignIn(true); }, Pill(360, 150), kGreen, 60);
    UIBuilder::AddButton(
        card, "CancelButton", "CANCEL", UILayout::At({0.5f, 0}, {-190, 70}, {360, 150}, {0.5f, 0}),
        [this] { CloseSignIn(false); }, Pill(360, 150), kSlate, 60);
    _signIn = page;
}

// Steps through the offered names and wraps at both ends. The name picked replaces whatever was
// typed and counts as a suggestion again.
void DesktopScreens::StepName(int by) {
    if (_names.empty()) return;
    const auto n = long(_names.size());
    // Signed arithmetic, because % keeps the sign: from the first of three names, -1 gives (-1 % 3
    // + 3) % 3 = 2, the last.
    _selected = size_t(((long(_selected) + by) % n + n) % n);
    _typed = _names[_selected];
    _offered = true;
    RefreshName();
}

void DesktopScreens::RefreshName() {
    if (UIText* t = _nameText.Get()) t->text = SelectedName();
    // The browser's text field holds the name as kept (characters a name cannot have are dropped).
    TextEntry::SetText(_typed);
}

const std::string& DesktopScreens::SelectedName() const { return _typed; }

// Applies one batch of typing to the name, backspaces first and then the text byte by byte.
// Characters a name cannot have are skipped without touching the rest.
void DesktopScreens::TypeName(const std::string& utf8, int backspaces) {
    // An offered name is a suggestion: the first letter typed replaces it, a backspace edits it.
    if (backspaces > 0) _offered = false;
    // PopUtf8 works on the name as it stands, before any of the new text is added.
    for (int i = 0; i < backspaces; ++i) PopUtf8(_typed);
    for (unsigned char c : utf8) {
        // Letters of any script (their UTF-8 bytes), digits, space, '-' and '_': a player name.
        const bool ok = c >= 0x80 || std::isalnum(c) || c == ' ' || c == '-' || c == '_';
        if (!ok) continue;
        // Reached only by an accepted character, so typing '!' leaves the suggestion in place.
        if (_offered) _typed.clear();
        _offered = false;
        // The length is tested only at the first byte of a character, so one that has begun is
        // always finished. For a two-byte letter C3 A9, C3 is tested against the limit and A9 (A9
        // & C0 = 80) is simply added. At the limit the rest of the text is dropped.
        if ((c & 0xC0) != 0x80 && Utf8Length(_typed) >= kNameLength) break;
        _typed += char(c);
    }
    // Done even when nothing was accepted, so that the text field loses the characters refused
    // here.
    RefreshName();
}

// The single way out of the sign-in page, for both buttons, the submit key and a failed opening.
// The callback gets the name without outer spaces, or nullopt when cancelled.
void DesktopScreens::CloseSignIn(bool signIn) {
    std::optional<std::string> chosen;
    // A copy is trimmed, so a refused sign-in leaves the typed text as it was.
    std::string name = _typed;
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A name of spaces alone is empty by now and is refused too.
    if (signIn && name.empty()) return; // nothing typed: the page stays
    if (signIn) chosen = name;
    TextEntry::End();
    Hide(_signIn);
    _nameText = {};
    // Moved out first: the answer may open the page again.
    auto done = std::move(_signInDone);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    _signInDone = nullptr;
    // Last, because the callback may call back into this class and change its members.
    if (done) done(chosen);
}

// Builds the whole page anew on each call, from the top of the card downwards; tabs and state
// lines are optional and push the rows down.
void DesktopScreens::ShowLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& rows,
                                     const std::string& playerName, std::function<void()> onSignOut,
                                     const LeaderboardView& view) {
    Hide(_leaderboard);
    GameObject* root = Root();
    if (!root) return;
    _rows = rows;
    Scene::BuildScope scope(*Scene::Current());
    GameObject* page = UIBuilder::AddPanel(root, "LeaderboardPage", UILayout::Fill(), kShade);
    // Clear of the HUD's plates above it.
    constexpr float kCardH = 1560;
    GameObject* card = Rounded(page, "Card", UILayout::At({0.5f, 0.5f}, {0, -40}, {960, kCardH}), kCard, 64);
    Label(card, "Title", title, UILayout::At({0.5f, 1}, {0, -50}, {860, 110}, {0.5f, 1}), 84, White(), true);
    Label(card, "Player", "Signed in as " + playerName,
          UILayout::At({0.5f, 1}, {0, -165}, {860, 60}, {0.5f, 1}), 42, kMuted);
    // Offset from the card's upper edge, negative downwards. Each optional block lowers it by its
    // own height and a gap.
    float top = -245;
    if (!view.tabs.empty()) {
        // Pills side by side; the board shown is the bright one.
        const float w = 840.0f / float(view.tabs.size());
        for (size_t i = 0; i < view.tabs.size(); ++i) {
            const bool on = i == view.tab;
            // Centre of the tab's share of the 840 wide strip: two tabs get 420 each, centred at
            // -210 and 210, with pills 396 wide.
            const float x = -420.0f + w * (float(i) + 0.5f);
            // The callback is copied into the button, since the view passed in may be gone by the
            // time of a tap.
            UIButton* tab = UIBuilder::AddButton(
                card, "Tab" + std::to_string(i), view.tabs[i],
                UILayout::At({0.5f, 1}, {x, top}, {w - 24, 100}, {0.5f, 1}),
                [onTab = view.onTab, i, on] {
                    // A tap on the board already shown does nothing.
                    if (!on && onTab) onTab(i);
                },
                Pill(w - 24, 100), on ? kOwnRow : kSlate, 46, on ? kOwnText : White());
            tab->gameObject->name = "Tab" + std::to_string(i);
        }
        top -= 125;
    }
    if (!view.state.empty()) {
        Label(card, "State", view.state, UILayout::At({0.5f, 1}, {0, top}, {860, 60}, {0.5f, 1}), 44, kOwnRow,
              true);
        top -= 70;
        if (!view.stateNote.empty()) {
            Label(card, "StateNote", view.stateNote, UILayout::At({0.5f, 1}, {0, top}, {860, 56}, {0.5f, 1}),
                  40, kMuted);
            top -= 70;
        }
    }
    // A state line already explains an empty list, so this text appears only without one.
    if (rows.empty() && view.state.empty())
        Label(card, "Empty", "No scores yet: play a run!",
              UILayout::At({0.5f, 1}, {0, top - 40}, {860, 80}, {0.5f, 1}), 50, kMuted);
    // The rows fit above the buttons: the top ten and the player's own rank below them make
    // thirteen, closer together.
    constexpr float kGap = 40, kSpacing = 8, kFooter = 260;
    // A gap marks a jump in rank, such as 10 followed by 57. The first row and pending rows never
    // get one.
    auto gapBefore = [&rows](size_t i) {
        return i > 0 && !rows[i].pending && rows[i].rank != rows[i - 1].rank + 1;
    };
    // Summed before the rows are laid out, because their height depends on the room the gaps
    // leave.
    float gaps = 0;
    for (size_t i = 0; i < rows.size(); ++i) gaps += gapBefore(i) ? kGap : 0;
    // Since top is negative, adding it takes away the header's height. With no tabs or state,
    // thirteen rows and one gap: 1560 - 245 - 260 - 40 = 1015.
    const float room = kCardH + top - kFooter - gaps;
    // Continuing that example, 1015 / 13 - 8 gives rows about 70 high. Ten rows without a gap
    // would get 97.5 and are held at 94. An empty list must not reach the division.
    const float rowH = rows.empty() ? 94 : std::clamp(room / float(rows.size()) - kSpacing, 56.0f, 94.0f);
    // Stays at least 8 below the row's height, so that text keeps inside the pill when rows
    // shrink.
    const float labelH = std::min(80.0f, rowH - 8);
    float y = top;
    for (size_t i = 0; i < rows.size(); ++i) {
        const LeaderboardRow& r = rows[i];
        // The player's own rows may come after a gap (their rank is below the listed top).
        if (gapBefore(i)) y -= kGap;
        // Here y is the row's upper edge. Pending is tested before own, so the player's pending
        // row is slate, not gold.
        GameObject* row =
            Rounded(card, "Row" + std::to_string(i), UILayout::At({0.5f, 1}, {0, y}, {880, rowH}, {0.5f, 1}),
                    r.pending ? kSlate
                    : r.own   ? kOwnRow
                              : kRow,
                    rowH / 2);
        y -= rowH + kSpacing;
        // Follows the plate's colour: dark ink only on gold, white on the slate of a pending row.
        const Color ink = r.own && !r.pending ? kOwnText : White();
        Label(row, "Rank", r.pending ? "..." : std::to_string(r.rank),
              UILayout::At({0, 0.5f}, {34, 0}, {100, labelH}, {0, 0.5f}), 52, ink, true, TextAlign::Left);
        Label(row, "Name",
              r.pending ? r.name + " (pending)"
              : r.own   ? r.name + " (you)"
                        : r.name,
              UILayout::At({0, 0.5f}, {140, 0}, {480, labelH}, {0, 0.5f}), 50, ink, r.own, TextAlign::Left);
        Label(row, "Score", std::to_string(r.score),
              UILayout::At({1, 0.5f}, {-34, 0}, {230, labelH}, {1, 0.5f}), 52, ink, true, TextAlign::Right);
    }
    // What the board's scores are, where the list leaves room.
    if (!rows.empty() && !view.footnote.empty() && kCardH + y - kFooter >= 60)
        Label(card, "Footnote", view.footnote, UILayout::At({0.5f, 1}, {0, y - 14}, {860, 52}, {0.5f, 1}), 38,
              kMuted);
    // Both buttons end 190 above the card's lower edge (50 + 140), within the 260 that kFooter
    // keeps free of rows.
    UIBuilder::AddButton(
        card, "CloseButton", "CLOSE", UILayout::At({0.5f, 0}, {180, 50}, {380, 140}, {0.5f, 0}),
        [this] { CloseLeaderboard(); }, Pill(380, 140), kGreen, 60);
    UIBuilder::AddButton(
        card, "SignOutButton", "SIGN OUT", UILayout::At({0.5f, 0}, {-220, 50}, {300, 140}, {0.5f, 0}),
        [this, onSignOut = std::move(onSignOut)] {
            // Closed before the callback runs, so the callback can open another page without this
            // one over it.
            CloseLeaderboard();
            if (onSignOut) onSignOut();
        },
        Pill(300, 140), kSlate, 48);
    _leaderboard = page;
}

void DesktopScreens::ShowLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& rows,
                                     const std::string& playerName, std::function<void()> onSignOut) {
    ShowLeaderboard(title, rows, playerName, std::move(onSignOut), LeaderboardView{});
}

// The stored rows go with the page they were shown on.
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
    // The plate is kept rather than the button, so hiding it removes the shadow and the edge as
    // well.
    _banner = plate;
    _bannerText = title + ": " + text;
    // Tick compares this deadline with the same clock. A new banner sets it afresh, so it gets its
    // full time whatever was left of the old one.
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
    // The toast has its own reference and deadline, so a banner coming or going does not affect
    // it.
    _toast = toast;
    _toastText = text;
    _toastUntil = Time::UnscaledTime() + kToastSeconds;
}

// Does the work that depends on time passing: places the text entry, takes in typing, then retires
// the banner and the toast.
void DesktopScreens::Tick() {
    if (UIText* name = _nameText.Get(); name && Shown(_signIn)) {
        // Where a tap brings up a phone's keyboard: the name, between its arrows.
        const UIFrame f = UIRect::FrameOf(*name->gameObject);
        const ScreenRect a = Screen::Area();
        // At least 1, so the divisions below hold even while the output has no size.
        const float w = float(std::max(1, Screen::OutputWidth())),
                    h = float(std::max(1, Screen::OutputHeight()));
        // A UI frame counts upwards from the area's lower edge, the text entry's area downwards as
        // fractions of the output. With area and output both 1920 high from 0, a frame at y 900
        // and 120 high runs from 900 / 1920 = 0.47 to 1020 / 1920 = 0.53.
        const float bottom = float(a.y + a.height);
        TextEntry::SetArea((float(a.x) + f.x) / w, (bottom - f.y - f.height) / h,
                           (float(a.x) + f.x + f.width) / w, (bottom - f.y) / h);
    }
    if (Shown(_signIn)) {
        const TextEntry::Taken typed = TextEntry::Take();
        // Typing is applied before a submit is looked at, so letters arriving in the same tick as
        // the submit are part of the name.
        if (!typed.text.empty() || typed.backspaces > 0) TypeName(typed.text, typed.backspaces);
        if (typed.submitted) CloseSignIn(true);
    }
    const double now = Time::UnscaledTime();
    if (Shown(_banner) && now >= _bannerUntil) Hide(_banner);
    if (Shown(_toast) && now >= _toastUntil) Hide(_toast);
}

// Forgets everything shown without destroying any of it, and drops a waiting sign-in callback
// unanswered. The next thing shown builds a new canvas.
void DesktopScreens::Reset() {
    if (TextEntry::Active()) TextEntry::End();
    _signInDone = nullptr;
    _canvas = {};
    _signIn = _leaderboard = _banner = _toast = {};
    _nameText = {};
}

bool DesktopScreens::SignInShown() const { return Shown(_signIn); }
bool DesktopScreens::LeaderboardShown() const { return Shown(_leaderboard); }
bool DesktopScreens::BannerShown() const { return Shown(_banner); }
bool DesktopScreens::ToastShown() const { return Shown(_toast); }
// The stored text outlives the banner, so it is given out only while the banner is up.
std::string DesktopScreens::BannerText() const { return BannerShown() ? _bannerText : std::string(); }
std::string DesktopScreens::ToastText() const { return ToastShown() ? _toastText : std::string(); }

} // namespace eng
