// The interface: one canvas with the four top-level pages (menu with its sub pages and rate popup,
// the in-game HUD with its bars and continue popup, settings, how to play), the page switcher and
// the desktop's keyboard and focus controls. Laid out on the 1080 x 1920 reference, y up.
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/DesktopControls.h"
#include "app/GameScene.h"
#include "diagnostics/Debugger.h"
#include "flow/GameData.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UIText.h"
#include "services/LeaderboardHandler.h"
#include "services/NativeShareHandler.h"
#include "ui/GamePlayUI.h"
#include "ui/CelebrationBurst.h"
#include "ui/MainMenu.h"
#include "ui/ResumeCountdown.h"
#include "ui/ScrollSnap.h"
#include "ui/SettingPage.h"
#include "ui/SnakeInShop.h"
#include "ui/SnakeShopControls.h"
#include "ui/SteerHint.h"
#include "ui/UIManager.h"

using eng::Color;
using eng::GameObject;
using eng::SpriteRef;
using eng::UIBuilder;
using eng::UILayout;
using eng::Vec2;

namespace {

constexpr int kCanvasOrder = 10;
// Sets the carousel's width, the length of the shop list and the highest skin number, so a new
// skin needs its head sprite and, through the assert below, a price as well.
constexpr int kSkinCount = 5; // head<i>.svg under sprites/snake/, in skin-number order
// BuildMainSubPage reads the price of skin i at index i - 1. A shorter price list would make that
// loop read past its end, so the build stops here instead.
static_assert(SnakeInShopSettings::kSkinsForSale == kSkinCount - 1, "every skin but the first has a price");

// The game's colours: the field's navy, the snake's green, the ball's yellow.
constexpr Color kInk{0.04f, 0.05f, 0.13f, 0.85f};       // text shadows
constexpr Color kMuted{0.72f, 0.76f, 0.93f, 1};         // captions
constexpr Color kYellow{1.0f, 0.82f, 0.25f, 1};         // title, best score
// Painted by the menu page itself, so it lies under its sub pages. Game over and pause add
// kSubPageShade on top: the field then shows through at 0.32 * 0.6, about 19 percent, against 32
// percent behind the main sub page.
constexpr Color kMenuShade{0.03f, 0.04f, 0.11f, 0.68f}; // over the field behind the menu
// Over the menu shade: a lost or paused run stays faintly in view behind its page.
constexpr Color kSubPageShade{0.03f, 0.04f, 0.11f, 0.4f};
constexpr Color kPopupShade{0.02f, 0.02f, 0.07f, 0.7f};
// Alpha 1, unlike the shades above: these two pages hide whatever is drawn behind them.
constexpr Color kPageFill{0.06f, 0.08f, 0.18f, 1}; // settings and how to play
constexpr Color kBlockGreen{0.165f, 0.616f, 0.361f, 1};
constexpr Color kBallText{0.11f, 0.12f, 0.23f, 1};

// Faces: the button sprites' body sits above a darker lip; labels centre on the body.
constexpr float kWideW = 620, kWideH = 186; // the 600 x 180 sprite's aspect
// Used as both width and height of a round button. The console button alone is given a smaller
// side, 110.
constexpr float kRound = 150;

// The name is the file's stem: folder and extension are added here. The width and height go to
// Assets::Sprite; the size on screen comes later, from each image's layout.
SpriteRef Ui(const std::string& name, float w, float h) {
    return Assets::Sprite("sprites/ui/" + name + ".svg", w, h);
}
// Icons are requested at 100 x 100 wherever they are used, and the layout scales them, for
// instance to 75 units on a round button.
SpriteRef Icon(const std::string& name) { return Ui("icon_" + name, 100, 100); }

// The member initializers load the sprites as the struct is constructed, so Assets must be able to
// serve them by then. BuildUiObjects makes one and hands it to the builders by reference, so they
// share one set of art.
struct Art {
    SpriteRef green = Ui("button_green", 600, 180);
    SpriteRef blue = Ui("button_blue", 600, 180);
    SpriteRef slate = Ui("button_slate", 600, 180);
    SpriteRef roundBlue = Ui("round_blue", 160, 160);
    SpriteRef roundSlate = Ui("round_slate", 160, 160);
    SpriteRef roundDark = Ui("round_dark", 160, 160);
    SpriteRef panelTall = Ui("panel_tall", 880, 1000);
    SpriteRef panelWide = Ui("panel_wide", 880, 720);
    SpriteRef panelCard = Ui("panel_card", 820, 560);
    SpriteRef panelRow = Ui("panel_row", 900, 170);
    SpriteRef pill = Ui("pill", 360, 110);
    // The HUD's backing: dark enough that its figures read over any block passing under it.
    SpriteRef plate = Ui("hud_plate", 360, 110);
    SpriteRef barTrack = Ui("bar_track", 440, 48);
    SpriteRef barFill = Ui("bar_fill", 440, 48);
    SpriteRef slotBadge = Ui("slot_badge", 100, 100);
    SpriteRef ring = Ui("countdown_ring", 300, 300);
    SpriteRef stage = Ui("stage", 600, 600);
    SpriteRef knob = Ui("knob", 100, 100);
    SpriteRef switchOn = Ui("switch_on", 200, 100);
    SpriteRef switchOff = Ui("switch_off", 200, 100);
};

// Works on its own copy, so the caller's layout stays as it was and can be used again for the
// unshifted element.
UILayout Offset(UILayout l, Vec2 by) {
    l.position = l.position + by;
    return l;
}

// The flags come in a different order here than in UIBuilder::AddText: bold before align. With
// shrinkToFit on, the size is the largest the text may take, so a score that grows by several
// digits stays within its layout.
eng::UIText* Text(GameObject* parent, const std::string& name, const std::string& text,
                  const UILayout& layout, float size, Color color = eng::White(), bool bold = false,
                  eng::TextAlign align = eng::TextAlign::Center) {
    auto* t = UIBuilder::AddText(parent, name, text, layout, size, color, align, bold);
    t->shrinkToFit = true;
    return t;
}

// A fixed headline with a drop shadow (a darker copy drawn first, a little lower).
eng::UIText* Headline(GameObject* parent, const std::string& name, const std::string& text,
                      const UILayout& layout, float size, Color color = eng::White()) {
    // The drop is 7 percent of the font size, so the 170 title has its shadow 11.9 units lower.
    // The caller gets only the front text back: changing its words later would leave the old ones
    // in the shadow, so a figure that changes should use Text instead.
    Text(parent, name + " Shadow", text, Offset(layout, {0, -size * 0.07f}), size, kInk, true);
    return Text(parent, name, text, layout, size, color, true);
}

// Keeps the sprite's proportions inside the layout box. Backdrops and panels call
// UIBuilder::AddImage directly instead, because they have to stretch to the whole of their box.
eng::UIImage* Picture(GameObject* parent, const std::string& name, const SpriteRef& sprite,
                      const UILayout& layout, Color color = eng::White()) {
    auto* image = UIBuilder::AddImage(parent, name, sprite, layout, color);
    image->preserveAspect = true;
    return image;
}

// Every button plays the click sound first, then does its own work.
void Wire(eng::UIButton* button, eng::Object* owner, std::function<void()> onClick) {
    // The manager is looked up at the click, not captured, because BuildUiObjects creates
    // UIManager after the buttons. Capturing it here would store whatever the instance was before
    // then.
    button->onClick.AddListener([] {
        if (auto* ui = UIManager::instance) ui->ButtonClickedSoundOn();
    });
    // An empty callback is not registered, which leaves a button that only clicks. The owner goes
    // to AddListener with the callback; a callback that captures no object can pass nullptr, as
    // the instructions page does.
    if (onClick) button->onClick.AddListener(owner, std::move(onClick));
}

// A wide face with a bold label and, optionally, an icon before it; the two stay centred together.
eng::UIButton* WideButton(GameObject* parent, const std::string& name, const std::string& label,
                          const UILayout& layout, const SpriteRef& face, const SpriteRef& icon,
                          eng::Object* owner, std::function<void()> onClick, float fontSize = 84) {
    // The label's place is worked out once, from the text given here. A label that changes later
    // keeps this width, so such a button must be created with a text as long as the longest it
    // will show.
    auto* b =
        UIBuilder::AddButton(parent, name, label, layout, {}, face, eng::White(), fontSize, eng::White());
    const float w = layout.size.x, h = layout.size.y;
    // On the usual 186 high button this raises label and icon by 9.3 units.
    const float lift = h * 0.05f; // the body's centre, above the lip
    // Without an icon both the side and the gap are zero, and the formulas below then centre the
    // label alone, as on the rate popup's NO and YES.
    const float iconSide = icon ? h * 0.4f : 0;
    const float gap = icon ? h * 0.12f : 0;
    // Bold capitals of the game's font run about 0.74 em wide.
    const float labelWidth = std::min(float(label.size()) * fontSize * 0.74f, w - h * 0.6f - iconSide - gap);
    // Left end of the icon, gap and label taken as one block. PLAY at size 96 on a 620 x 186 face:
    // the icon is 74.4, the gap 22.3 and the label 4 * 96 * 0.74 = 284.2, together 380.9, so the
    // block starts at -190.4. The icon's centre falls at -153.2 and the label's at 48.4.
    const float left = -(iconSide + gap + labelWidth) * 0.5f;
    if (eng::UIText* l = b->Label()) {
        l->bold = true;
        // Needed where the width estimate hits its cap. RESTART at size 84 would take 435 units,
        // but beside an icon the face leaves 411.7, so the text has to shrink rather than run over
        // the edge.
        l->shrinkToFit = true;
        l->gameObject->GetComponent<eng::UIRect>()->Apply(UILayout::At(
            {0.5f, 0.5f}, {left + iconSide + gap + labelWidth * 0.5f, lift}, {labelWidth + 8, h * 0.8f}));
    }
    if (icon)
        Picture(b->gameObject, "Icon", icon,
                UILayout::At({0.5f, 0.5f}, {left + iconSide * 0.5f, lift}, {iconSide, iconSide}));
    Wire(b, owner, std::move(onClick));
    return b;
}

// A round face with an icon, and a caption below it when given.
eng::UIButton* RoundButton(GameObject* parent, const std::string& name, const UILayout& layout,
                           const SpriteRef& face, const SpriteRef& icon, eng::Object* owner,
                           std::function<void()> onClick, const std::string& caption = "") {
    auto* b = UIBuilder::AddButton(parent, name, "", layout, {}, face, eng::White());
    // The icon takes half the face's height and sits 3 percent above the middle: 75 units and 4.5
    // up on a 150 button.
    const float side = layout.size.y * 0.5f;
    Picture(b->gameObject, "Icon", icon,
            UILayout::At({0.5f, 0.5f}, {0, layout.size.y * 0.03f}, {side, side}));
    // The caption hangs outside the face, its top 14 units below the lower edge. At 2.2 times the
    // face it is 330 wide for a 150 button, which is exactly the spacing of the three buttons at
    // the foot of the main menu: closer buttons would make their captions overlap.
    if (!caption.empty())
        Text(b->gameObject, "Caption", caption,
             UILayout::At({0.5f, 0}, {0, -14}, {layout.size.x * 2.2f, 60}, {0.5f, 1}), 44, kMuted, true);
    Wire(b, owner, std::move(onClick));
    return b;
}

// A page: a group filling the canvas, with an optional backdrop colour (which also takes the finger).
GameObject* Page(GameObject* parent, const std::string& name, Color backdrop = eng::Clear()) {
    // The pages, sub pages and popups are stacked by the order they are created in, later ones
    // over earlier ones, so moving a call to this changes what covers what.
    return UIBuilder::AddPanel(parent, name, UILayout::Fill(), backdrop);
}

// What BuildUiObjects needs to wire the keyboard: GamePlayUI keeps the pause button only as a game
// object, while DesktopControls takes the button itself.
struct Hud {
    GamePlayUI* ui = nullptr;
    eng::UIButton* pause = nullptr;
};

Hud BuildHud(GameObject* page, const Art& art, int slots) {
    auto* hud = page->AddComponent<GamePlayUI>();

    eng::UIButton* pause =
        RoundButton(page, "PauseButton", UILayout::At({0, 1}, {40, -40}, {kRound, kRound}, {0, 1}),
                    art.roundDark, Icon("pause"), hud, [hud] { hud->OnPauseClicked(); });
    hud->pauseButton = pause->gameObject;

    // Each figure sits on a plate, so a row passing under the HUD never reads into it.
    GameObject* score =
        UIBuilder::AddPanel(page, "Score", UILayout::At({0.5f, 1}, {0, -50}, {300, 140}, {0.5f, 1}));
    UIBuilder::AddImage(score, "Backdrop", art.plate, UILayout::Fill());
    hud->scoreText = Text(score, "ScoreText", "0", UILayout::At({0.5f, 0.5f}, {0, 2}, {270, 120}), 104,
                          eng::White(), true);

    GameObject* diamonds =
        UIBuilder::AddPanel(page, "Diamonds", UILayout::At({1, 1}, {-40, -60}, {300, 110}, {1, 1}));
    UIBuilder::AddImage(diamonds, "Backdrop", art.plate, UILayout::Fill());
    Picture(diamonds, "Icon", Icon("diamond"), UILayout::At({0, 0.5f}, {18, 0}, {78, 78}, {0, 0.5f}));
    hud->diamondText =
        Text(diamonds, "DiamondText", "0", UILayout::At({1, 0.5f}, {-32, 2}, {170, 90}, {1, 0.5f}), 64,
             eng::White(), true, eng::TextAlign::Right);

    constexpr float kSlotH = 100, kSlotGap = 18, kSlotW = 560;
    GameObject* bars = UIBuilder::AddPanel(
        page, "FullProgressBarContainer",
        UILayout::At({0, 1}, {40, -230}, {kSlotW, float(slots) * (kSlotH + kSlotGap)}, {0, 1}));
    hud->fullProgressBarContainer = bars;
    hud->SetSlotCount(slots);
    for (int i = 0; i < slots; ++i) {
        const std::string n = std::to_string(i);
        GameObject* slot = UIBuilder::AddPanel(
            bars, "ProgressBar" + n,
            UILayout::At({0, 1}, {0, -float(i) * (kSlotH + kSlotGap)}, {kSlotW, kSlotH}, {0, 1}));
        UIBuilder::AddImage(slot, "Backdrop", art.plate,
                            UILayout::At({0, 0.5f}, {-6, 0}, {kSlotW + 12, kSlotH + 12}, {0, 0.5f}));
        UIBuilder::AddImage(slot, "Badge", art.slotBadge,
                            UILayout::At({0, 0.5f}, {0, 0}, {kSlotH, kSlotH}, {0, 0.5f}));
        auto* icon = Picture(slot, "Icon", nullptr,
                             UILayout::At({0, 0.5f}, {kSlotH * 0.5f, 0}, {70, 70}, {0.5f, 0.5f}));
        auto* track = UIBuilder::AddImage(slot, "Track", art.barTrack,
                                          UILayout::At({0, 0.5f}, {kSlotH + 20, 0}, {420, 46}, {0, 0.5f}));
        auto* fill = UIBuilder::AddImage(track->gameObject, "Fill", art.barFill, UILayout::Fill());
        fill->fillMethod = eng::UIFillMethod::Horizontal;
        hud->progressBarContainer[size_t(i)] = slot;
        hud->progressBarImage[size_t(i)] = fill;
        hud->progressingObjImage[size_t(i)] = icon;
        slot->SetActive(false);
    }

    // The first runs' hint, at the bottom where the finger goes, over the tail only; it takes no touch.
    GameObject* hintPlate =
        UIBuilder::AddPanel(page, "SteerHint", UILayout::At({0.5f, 0}, {0, 110}, {620, 150}, {0.5f, 0}));
    UIBuilder::AddImage(hintPlate, "Backdrop", art.plate, UILayout::Fill())->raycastTarget = false;
    Picture(hintPlate, "Icon", Icon("swipe"), UILayout::At({0, 0.5f}, {40, 0}, {100, 100}, {0, 0.5f}))
        ->raycastTarget = false;
    Text(hintPlate, "SteerHintText", "Drag to steer", UILayout::At({0.5f, 0.5f}, {60, 2}, {440, 110}), 68,
         eng::White(), true);
    hintPlate->SetActive(false);
    page->AddComponent<SteerHint>()->hint = hintPlate;

    // The rewarded-continue offer: over everything on the HUD, taking every touch.
    GameObject* popup = Page(page, "RewardedPopUp", kPopupShade);
    GameObject* card = UIBuilder::AddPanel(popup, "Card", UILayout::At({0.5f, 0.5f}, {0, 40}, {880, 1000}));
    UIBuilder::AddImage(card, "Panel", art.panelTall, UILayout::Fill());
    Headline(card, "Title", "CONTINUE?", UILayout::At({0.5f, 1}, {0, -70}, {780, 130}, {0.5f, 1}), 100);
    hud->countdownRing =
        UIBuilder::AddImage(card, "Ring", art.ring, UILayout::At({0.5f, 0.5f}, {0, 110}, {300, 300}))
            ->gameObject;
    hud->rewardedCounterText =
        Text(card, "RewardedCounterText", "5", UILayout::At({0.5f, 0.5f}, {0, 116}, {240, 200}), 150,
             eng::White(), true);
    hud->rewardedHintText = Text(card, "Hint", GamePlayUI::kOfferText,
                                 UILayout::At({0.5f, 0.5f}, {0, -150}, {760, 150}), 52, kMuted);
    hud->watchButton = WideButton(card, "WatchButton", "WATCH",
                                  UILayout::At({0.5f, 0}, {0, 70}, {kWideW, kWideH}, {0.5f, 0}), art.green,
                                  Icon("video"), hud, [hud] { hud->OnRewardedButtonClicked(); })
                           ->gameObject;
    // Declining ends the run at once, as the countdown running out would.
    auto* decline = UIBuilder::AddButton(popup, "NoThanksButton", "No thanks",
                                         UILayout::At({0.5f, 0.5f}, {0, -560}, {520, 120}), {}, art.pill,
                                         eng::White(), 58, kMuted);
    if (eng::UIText* l = decline->Label()) l->bold = true;
    Wire(decline, hud, [hud] { hud->OnNoThanksClicked(); });
    hud->rewardedPopUP = popup;
    popup->SetActive(false);
    return {hud, pause};
}

// Confetti over a control, hidden until played: pieces in the game's four bright colours.
CelebrationBurst* Burst(GameObject* parent, const std::string& name, eng::Vec2 at) {
    GameObject* holder =
        UIBuilder::AddRect(parent, name, UILayout::At({0.5f, 0.5f}, at, {10, 10}))->gameObject;
    auto* burst = holder->AddComponent<CelebrationBurst>();
    const Color colours[] = {kYellow, kBlockGreen, {0.33f, 0.72f, 0.95f, 1}, {0.96f, 0.45f, 0.6f, 1}};
    for (int i = 0; i < 20; ++i) {
        const float side = i % 3 == 0 ? 36.0f : 26.0f;
        eng::UIImage* piece =
            UIBuilder::AddImage(holder, "Piece" + std::to_string(i), nullptr,
                                UILayout::At({0.5f, 0.5f}, {0, 0}, {side, side}), colours[i % 4]);
        piece->gameObject->SetActive(false);
        burst->pieces.push_back(piece);
    }
    return burst;
}

// The 3-2-1 of a resumed run: a number on a plate in the middle of the HUD, under the popups.
void BuildResumeCountdown(GameObject* page, const Art& art) {
    auto* countdown = page->AddComponent<ResumeCountdown>();
    GameObject* plate =
        UIBuilder::AddPanel(page, "ResumeCountdown", UILayout::At({0.5f, 0.5f}, {0, 120}, {300, 300}));
    UIBuilder::AddImage(plate, "Backdrop", art.roundDark, UILayout::Fill());
    UIBuilder::AddImage(plate, "Ring", art.ring, UILayout::Fill());
    countdown->counterText = Text(plate, "ResumeCounterText", "3",
                                  UILayout::At({0.5f, 0.5f}, {0, 6}, {260, 260}), 200, eng::White(), true);
    countdown->panel = plate;
    plate->SetActive(false);
}

// The resume button travels beside the menu because it is created inside the pause sub page and is
// needed again by the keyboard controls.
struct Menu {
    MainMenu* menu = nullptr;
    eng::UIButton* resume = nullptr;
};

// A pill with the diamond icon and a figure, right-aligned.
eng::UIText* DiamondPill(GameObject* parent, const std::string& name, const UILayout& layout, const Art& art,
                         const std::string& text) {
    GameObject* pill = UIBuilder::AddPanel(parent, name, layout);
    UIBuilder::AddImage(pill, "Backdrop", art.pill, UILayout::Fill());
    // Everything inside follows from the height. For the 270 x 120 balance pill the icon runs from
    // 21.6 to 105.6 and the text from 126 to 234, leaving 36 at the right end. A pill narrower
    // than 1.35 times its height would give the text a negative width.
    const float h = layout.size.y;
    Picture(pill, "Icon", Icon("diamond"),
            UILayout::At({0, 0.5f}, {h * 0.18f, 0}, {h * 0.7f, h * 0.7f}, {0, 0.5f}));
    // Clear of the icon (which ends at 0.88 h), a little in from the right end.
    return Text(pill, "Text", text,
                UILayout::At({1, 0.5f}, {-h * 0.3f, 2}, {layout.size.x - h * 1.35f, h * 0.82f}, {1, 0.5f}),
                h * 0.58f, eng::White(), true, eng::TextAlign::Right);
}

// The lock and price over a skin that is for sale; it hides itself once the skin is owned.
SnakeInShop* ShopEntry(GameObject* skinImage, const Art& art, int skin, int price) {
    // A child of the skin's picture and as large as it, so the lock and price scroll with the
    // skin.
    GameObject* entry =
        UIBuilder::AddRect(skinImage, "Shop" + std::to_string(skin), UILayout::Fill())->gameObject;
    Picture(entry, "Lock", Icon("lock"), UILayout::At({0.5f, 0.5f}, {0, 40}, {150, 150}));
    eng::UIText* priceText = DiamondPill(
        entry, "Price", UILayout::At({0.5f, 0}, {0, 0}, {250, 96}, {0.5f, 0}), art, std::to_string(price));
    // Last on its object: the entry may hide its own object while it is being shown.
    auto* shop = entry->AddComponent<SnakeInShop>();
    // Set after AddComponent, so code that runs while the component wakes cannot rely on these
    // three fields.
    shop->snakeValueText = priceText;
    shop->snakeValue = price;
    shop->snakeNumber = skin;
    return shop;
}

// Main menu: the title, the skin carousel with its shop, Play, and the ways to settings, the
// leaderboard and how to play.
GameObject* BuildMainSubPage(GameObject* page, const Art& art, MainMenu* menu,
                             const SnakeInShopSettings& prices, const SceneRefs& refs) {
    GameObject* main = Page(page, "MainMenuSubPage");
    Headline(main, "Title", "QUILLABY", UILayout::At({0.5f, 1}, {0, -215}, {1000, 200}, {0.5f, 1}), 170,
             kYellow);
    Text(main, "Tagline", "Grow long. Break through.",
         UILayout::At({0.5f, 1}, {0, -420}, {900, 76}, {0.5f, 1}), 52, kMuted);
    Text(main, "ChooseSkin", "CHOOSE YOUR SNAKE", UILayout::At({0.5f, 0.5f}, {0, 370}, {800, 64}), 44, kMuted,
         true);
    Picture(main, "Stage", art.stage, UILayout::At({0.5f, 0.5f}, {0, 60}, {600, 600}));
    // Skins stand closer together than the view is wide, so the neighbours of the one at rest show
    // at its sides and a glide is seen moving the whole row.
    constexpr float kViewW = 1000, kViewH = 520, kSpacing = 420;
    eng::UIScrollView* carousel = UIBuilder::AddScrollView(
        main, "SnakeScrollView", UILayout::At({0.5f, 0.5f}, {0, 60}, {kViewW, kViewH}),
        kViewW + kSpacing * float(kSkinCount - 1));
    // A fling that runs past an end stops there rather than bouncing through the skins.
    carousel->movementType = eng::UIScrollView::Movement::Clamped;
    // Skins fade out towards the view's sides; the one at rest (380 wide) stays clear of the band.
    carousel->gameObject->GetComponent<eng::UIRect>()->fadeEdges = 220;
    GameObject* content = carousel->content->gameObject;
    std::vector<eng::Ref<SnakeInShop>> entries(kSkinCount);
    for (int i = 0; i < kSkinCount; ++i) {
        const SpriteRef head = Assets::Sprite("sprites/snake/head" + std::to_string(i) + ".svg", 128, 128);
        eng::UIImage* skin =
            Picture(content, "Skin" + std::to_string(i), head,
                    UILayout::At({0, 0.5f}, {kViewW / 2 + kSpacing * float(i), 0}, {380, 380}, {0.5f, 0.5f}));
        menu->snakeInMainMenu.push_back(skin);
        if (i > 0) entries[size_t(i)] = ShopEntry(skin->gameObject, art, i, prices.snakeValue[size_t(i - 1)]);
    }
    menu->snakeScrollRectInMainMenu = carousel;
    menu->snakeScrollRect = carousel;
    menu->totalSnake = kSkinCount - 1;
    auto* snap = carousel->gameObject->AddComponent<ScrollSnap>();
    snap->scrollRect = carousel;
    snap->scrollingElementsInScrollView = menu->snakeInMainMenu;
    eng::UIButton* previous =
        RoundButton(main, "PreviousButton", UILayout::At({0.5f, 0.5f}, {-440, 60}, {kRound, kRound}),
                    art.roundSlate, Icon("arrow_left"), menu, [menu] { menu->OnPrevious(); });
    eng::UIButton* next =
        RoundButton(main, "NextButton", UILayout::At({0.5f, 0.5f}, {440, 60}, {kRound, kRound}),
                    art.roundSlate, Icon("arrow_right"), menu, [menu] { menu->OnNext(); });
    const UILayout playAt = UILayout::At({0.5f, 0}, {0, 470}, {kWideW, kWideH}, {0.5f, 0});
    eng::UIButton* play = WideButton(
        main, "PlayButton", "PLAY", playAt, art.green, Icon("play"), menu,
        [menu] { menu->OnPlayButtonClicked(); }, 96);
    // In Play's place while the carousel rests on a skin that is not owned.
    auto* shop = main->AddComponent<SnakeShopControls>();
    eng::UIButton* buy = WideButton(
        main, "BuyButton", "BUY 0000", playAt, art.green, Icon("diamond"), shop,
        [shop] { shop->OnBuyClicked(); }, 96);
    shop->playButton = play;
    shop->buyButton = buy;
    shop->buyLabel = buy->Label();
    shop->previousButton = previous;
    shop->nextButton = next;
    shop->entries = entries;
    shop->boughtBurst = Burst(main, "BoughtBurst", {0, 60});
    shop->balanceText =
        DiamondPill(main, "Balance", UILayout::At({0, 1}, {30, -56}, {270, 120}, {0, 1}), art, "0");
    buy->gameObject->SetActive(false);
    RoundButton(
        main, "SettingsButton", UILayout::At({0.5f, 0}, {-330, 190}, {kRound, kRound}, {0.5f, 0}),
        art.roundBlue, Icon("settings"), menu, [menu] { menu->OnSettingPageClicked(); }, "Settings");
    // Signed in it opens the leaderboard; signed out it signs in, and never signs anyone out.
    eng::Ref<LeaderboardHandler> leaderboard = refs.leaderboardHandler;
    RoundButton(
        main, "LeaderboardButton", UILayout::At({0.5f, 0}, {0, 190}, {kRound, kRound}, {0.5f, 0}),
        art.roundBlue, Icon("leaderboard"), menu,
        [leaderboard] {
            if (LeaderboardHandler* h = leaderboard.Get()) h->ShowLeaderBoard();
        },
        "Leaderboard");
    RoundButton(
        main, "HowToPlayButton", UILayout::At({0.5f, 0}, {330, 190}, {kRound, kRound}, {0.5f, 0}),
        art.roundBlue, Icon("info"), menu, [menu] { menu->OnInstructionPageClicked(); }, "How to play");
    menu->mainMenuPage = main;
    return main;
}

// How a run earns diamonds, in a line, with the configured figure.
std::string DiamondsEarnedText(int perScreen) {
    return perScreen == 1 ? "1 diamond for every screen climbed past the first"
                          : std::to_string(perScreen) + " diamonds for every screen climbed past the first";
}

// Game over: the run's score, then Play again, Home or Share.
GameObject* BuildGameOverSubPage(GameObject* page, const Art& art, MainMenu* menu, const SceneRefs& refs) {
    GameObject* over = Page(page, "GameOverSubPage", kSubPageShade);
    Headline(over, "Title", "GAME OVER", UILayout::At({0.5f, 1}, {0, -250}, {1000, 190}, {0.5f, 1}), 150);
    GameObject* card =
        UIBuilder::AddPanel(over, "ScoreCard", UILayout::At({0.5f, 0.5f}, {0, 170}, {820, 560}));
    UIBuilder::AddImage(card, "Panel", art.panelCard, UILayout::Fill());
    Text(card, "Label", "SCORE", UILayout::At({0.5f, 1}, {0, -60}, {600, 80}, {0.5f, 1}), 60, kMuted, true);
    menu->scoreText = Text(card, "ScoreText", "0", UILayout::At({0.5f, 0.5f}, {0, -30}, {700, 280}), 220,
                           eng::White(), true);
    menu->runDiamondText =
        DiamondPill(card, "RunDiamonds", UILayout::At({0.5f, 0}, {0, 30}, {300, 90}, {0.5f, 0}), art, "+0");
    // Where the figure on the pill comes from, between the card and the buttons.
    Text(over, "DiamondsNote", DiamondsEarnedText(refs.gameData ? refs.gameData->diamondsPerScreen : 0),
         UILayout::At({0.5f, 0}, {0, 742}, {900, 70}, {0.5f, 0}), 44, kMuted);
    WideButton(
        over, "PlayButton", "PLAY", UILayout::At({0.5f, 0}, {0, 520}, {kWideW, kWideH}, {0.5f, 0}), art.green,
        Icon("play"), menu, [menu] { menu->OnPlayButtonClicked(); }, 96);
    WideButton(over, "HomeButton", "HOME", UILayout::At({0.5f, 0}, {0, 290}, {kWideW, kWideH}, {0.5f, 0}),
               art.blue, Icon("home"), menu, [menu] { menu->OnHomeButtonClicked(); });
    eng::Ref<NativeShareHandler> share = refs.shareHandler;
    WideButton(over, "ShareButton", "SHARE", UILayout::At({0.5f, 0}, {0, 60}, {kWideW, kWideH}, {0.5f, 0}),
               art.slate, Icon("share"), menu, [share] {
                   if (NativeShareHandler* h = share.Get()) h->ShareLink();
               });
    // A ribbon across the card's top edge when the run beat the best, clear of the caption below it.
    GameObject* newBest =
        UIBuilder::AddPanel(card, "NewBest", UILayout::At({0.5f, 1}, {0, 50}, {460, 96}, {0.5f, 1}));
    UIBuilder::AddImage(newBest, "Backdrop", art.plate, UILayout::Fill());
    Text(newBest, "NewBestText", "NEW BEST", UILayout::At({0.5f, 0.5f}, {0, 2}, {400, 90}), 64, kYellow,
         true);
    menu->newBestBadge = newBest;
    menu->newBestBurst = Burst(card, "NewBestBurst", {0, 230});
    newBest->SetActive(false);
    menu->gameOverPage = over;
    return over;
}

// Pause: Resume, Restart or Home.
GameObject* BuildPauseSubPage(GameObject* page, const Art& art, MainMenu* menu, eng::UIButton*& resume) {
    GameObject* paused = Page(page, "PauseSubPage", kSubPageShade);
    Headline(paused, "Title", "PAUSED", UILayout::At({0.5f, 1}, {0, -250}, {1000, 190}, {0.5f, 1}), 150);
    // Handed back through the reference parameter, since the return value is already the page. The
    // keyboard controls get this same button.
    resume =
        WideButton(paused, "ResumeButton", "RESUME", UILayout::At({0.5f, 0.5f}, {0, 150}, {kWideW, kWideH}),
                   art.green, Icon("play"), menu, [menu] { menu->OnRealeasePause(); });
    WideButton(paused, "RestartButton", "RESTART", UILayout::At({0.5f, 0.5f}, {0, -80}, {kWideW, kWideH}),
               art.blue, Icon("restart"), menu, [menu] { menu->AfterPausePlay(); });
    WideButton(paused, "HomeButton", "HOME", UILayout::At({0.5f, 0.5f}, {0, -310}, {kWideW, kWideH}),
               art.slate, Icon("home"), menu, [menu] { menu->OnHomeButtonClicked(); });
    // The paused run's score, under the title.
    Text(paused, "ScoreLabel", "SCORE", UILayout::At({0.5f, 1}, {0, -450}, {600, 70}, {0.5f, 1}), 52, kMuted,
         true);
    // A text of its own, apart from the one on the game over card, so each sub page keeps its
    // figure.
    menu->pauseScoreText =
        Text(paused, "PauseScoreText", "0", UILayout::At({0.5f, 1}, {0, -515}, {600, 130}, {0.5f, 1}), 110,
             eng::White(), true);
    menu->pausePage = paused;
    return paused;
}

// The best score stays at the top of every sub page, above their shades.
void BuildBestScore(GameObject* page, const Art& art, MainMenu* menu) {
    GameObject* best =
        UIBuilder::AddPanel(page, "Best", UILayout::At({0.5f, 1}, {0, -56}, {440, 120}, {0.5f, 1}));
    UIBuilder::AddImage(best, "Backdrop", art.pill, UILayout::Fill());
    Picture(best, "Star", Icon("star"), UILayout::At({0, 0.5f}, {22, 2}, {84, 84}, {0, 0.5f}));
    Text(best, "Label", "BEST", UILayout::At({0, 0.5f}, {118, 0}, {130, 80}, {0, 0.5f}), 46, kYellow, true,
         eng::TextAlign::Left);
    // Reads the stored best while building, so the right number is there from the first frame,
    // unlike the run's figures, which start at a placeholder.
    menu->highScoreText = Text(best, "HighScoreText", std::to_string(PlayerPrefManager::highestScore()),
                               UILayout::At({1, 0.5f}, {-36, 2}, {190, 96}, {1, 0.5f}), 66, eng::White(),
                               true, eng::TextAlign::Right);
}

// The log console's control, where there is a console (window runs).
void BuildConsoleControl(GameObject* page, const Art& art, MainMenu* menu, const SceneRefs& refs) {
    // Decided once, while building: a console registered later would get no button.
    if (!refs.debugger) return;
    eng::Ref<Debugger> console = refs.debugger;
    RoundButton(page, "ConsoleButton", UILayout::At({1, 1}, {-40, -60}, {110, 110}, {1, 1}), art.roundDark,
                Icon("console"), menu, [console] {
                    if (Debugger* d = console.Get()) d->OnDebugBtnClicked();
                });
}

// The rate popup, over whichever sub page is shown; it takes every touch until answered.
void BuildRatePopUp(GameObject* page, const Art& art, MainMenu* menu) {
    // Belongs to the menu page and not to one sub page, so it can appear over whichever is active.
    GameObject* rate = Page(page, "RatePopUp", kPopupShade);
    GameObject* rateCard = UIBuilder::AddPanel(rate, "Card", UILayout::At({0.5f, 0.5f}, {0, 60}, {880, 720}));
    UIBuilder::AddImage(rateCard, "Panel", art.panelWide, UILayout::Fill());
    // The stars stand at -130, 0 and 130, the middle one 25 units higher than the others, which
    // makes a shallow arch.
    for (int i = 0; i < 3; ++i)
        Picture(
            rateCard, "Star" + std::to_string(i), Icon("star"),
            UILayout::At({0.5f, 1}, {float(i - 1) * 130, i == 1 ? -50.0f : -75.0f}, {120, 120}, {0.5f, 1}));
    Headline(rateCard, "Title", "Enjoying Quillaby?", UILayout::At({0.5f, 0.5f}, {0, 70}, {800, 110}), 76);
    Text(rateCard, "Question", "Would you rate it on the store?",
         UILayout::At({0.5f, 0.5f}, {0, -40}, {780, 80}), 50, kMuted);
    // Keeps the 600 x 180 aspect of the face: 340 wide gives 102 high. With centres at -190 and
    // 190, the two buttons have 40 units between them.
    const float smallW = 340, smallH = smallW * 180 / 600;
    WideButton(
        rateCard, "RateNoButton", "NO", UILayout::At({0.5f, 0}, {-190, 70}, {smallW, smallH}, {0.5f, 0}),
        art.slate, nullptr, menu, [menu] { menu->OnNoRateClicked(); }, 64);
    WideButton(
        rateCard, "RateYesButton", "YES", UILayout::At({0.5f, 0}, {190, 70}, {smallW, smallH}, {0.5f, 0}),
        art.green, nullptr, menu, [menu] { menu->OnYesRateClicked(); }, 64);
    menu->ratePopUp = rate;
    rate->SetActive(false);
}

// The calls below fix the stacking: the sub pages first, then the best score and the console
// control over their shades, and the rate popup last so that it covers them. The component comes
// before them because they fill its fields and capture it.
Menu BuildMenu(GameObject* page, const Art& art, const SnakeInShopSettings& prices, const SceneRefs& refs) {
    auto* menu = page->AddComponent<MainMenu>();
    eng::UIButton* resume = nullptr;
    GameObject* main = BuildMainSubPage(page, art, menu, prices, refs);
    GameObject* over = BuildGameOverSubPage(page, art, menu, refs);
    GameObject* paused = BuildPauseSubPage(page, art, menu, resume);
    BuildBestScore(page, art, menu);
    BuildConsoleControl(page, art, menu, refs);
    BuildRatePopUp(page, art, menu);
    // The sub pages are hidden only after they are complete, so their components have already
    // woken. None is showing on return; the menu holds the three and has to activate one.
    main->SetActive(false);
    over->SetActive(false);
    paused->SetActive(false);
    return {menu, resume};
}

// A row of a full page: a panel with a picture area on the left and text beside it.
GameObject* Row(GameObject* page, const Art& art, const std::string& name, float y, float height) {
    // The y is the row's centre measured from the middle of the page, positive upwards.
    GameObject* row = UIBuilder::AddPanel(page, name, UILayout::At({0.5f, 0.5f}, {0, y}, {920, height}));
    UIBuilder::AddImage(row, "Panel", art.panelRow, UILayout::Fill());
    return row;
}

// Shared by settings and how to play so that the button sits in the same spot on both; the caller
// decides what it does.
eng::UIButton* BackButton(GameObject* page, const Art& art, eng::Object* owner,
                          std::function<void()> onClick) {
    return WideButton(page, "BackButton", "BACK",
                      UILayout::At({0.5f, 0}, {0, 150}, {kWideW, kWideH}, {0.5f, 0}), art.slate,
                      Icon("arrow_left"), owner, std::move(onClick));
}

// A level slider in the game's bar art, at the right of a settings row.
eng::UISlider* RowSlider(GameObject* row, const Art& art, float value, float minValue = 0,
                         float maxValue = 1) {
    eng::UISlider* slider = UIBuilder::AddSlider(
        row, "Slider", UILayout::At({1, 0.5f}, {-70, 0}, {340, 44}, {1, 0.5f}), value, minValue, maxValue);
    // The slider arrives with its own look, which is replaced here by the game's art. Fill and
    // handle may be absent, so they are checked; the track's image is taken as given.
    slider->gameObject->GetComponent<eng::UIImage>()->sprite = art.barTrack;
    if (eng::UIImage* fill = slider->FillImage()) fill->sprite = art.barFill;
    if (eng::UIImage* knob = slider->HandleImage()) knob->sprite = art.knob;
    return slider;
}

eng::UIButton* BuildSettings(GameObject* page, const Art& art) {
    auto* settings = page->AddComponent<SettingPage>();
    Headline(page, "Title", "SETTINGS", UILayout::At({0.5f, 1}, {0, -150}, {1000, 180}, {0.5f, 1}), 130);
    const char* rows[] = {"Sound", "Music", "Steering", "Notifications", "Vibration"};
    GameObject* row[5];
    for (int i = 0; i < 5; ++i) {
        row[i] = Row(page, art, std::string(rows[i]) + "Row", 440.0f - float(i) * 190, 170);
        Text(row[i], "Label", rows[i], UILayout::At({0, 0.5f}, {50, 4}, {420, 90}, {0, 0.5f}), 60,
             eng::White(), true, eng::TextAlign::Left);
    }
    eng::UISlider* sound = RowSlider(row[0], art, 1);
    sound->onValueChanged.AddListener(settings, [settings](float) { settings->OnSoundchange(); });
    settings->soundSlider = sound;
    eng::UISlider* music = RowSlider(row[1], art, 1);
    music->onValueChanged.AddListener(settings, [settings](float) { settings->OnMusicChange(); });
    settings->musicSlider = music;
    eng::UISlider* steering = RowSlider(row[2], art, 1, PlayerPrefManager::kMinSteerSensitivity,
                                        PlayerPrefManager::kMaxSteerSensitivity);
    steering->onValueChanged.AddListener(settings, [settings](float) { settings->OnSensitivityChange(); });
    settings->sensitivitySlider = steering;
    settings->sensitivityText =
        Text(row[2], "Value", "1.0x", UILayout::At({1, 0.5f}, {-430, 4}, {130, 80}, {1, 0.5f}), 48, kMuted,
             true, eng::TextAlign::Right);

    // A switch: a slider track the finger drags or taps, drawn only by its face.
    auto addSwitch = [&art](GameObject* row, eng::UIImage*& face) {
        eng::UISlider* track = UIBuilder::AddSlider(
            row, "Switch", UILayout::At({1, 0.5f}, {-70, 0}, {200, 100}, {1, 0.5f}), 0, 0, 1);
        track->gameObject->GetComponent<eng::UIImage>()->color = eng::Clear(); // still takes the finger
        if (eng::UIImage* fill = track->FillImage()) fill->gameObject->SetActive(false);
        if (eng::UIImage* knob = track->HandleImage()) knob->gameObject->SetActive(false);
        face = UIBuilder::AddImage(track->gameObject, "Face", art.switchOn, UILayout::Fill());
        track->targetGraphic = face;
        return track;
    };
    eng::UIImage* face = nullptr;
    eng::UISlider* track = addSwitch(row[3], face);
    track->onValueChanged.AddListener(settings, [settings](float) { settings->notificationChange(); });
    track->onDragEnd.AddListener(settings, [settings] { settings->OnEndDrag(); });
    track->onClick.AddListener(settings, [settings] { settings->OnNotificationClicked(); });
    settings->notificationSlider = track;
    settings->notifiactionButton = face;
    settings->notificationOn = art.switchOn;
    settings->notificationOff = art.switchOff;
    settings->maxValueOfNotificationSlider = 1;
    eng::UIImage* buzzFace = nullptr;
    eng::UISlider* buzz = addSwitch(row[4], buzzFace);
    buzz->onValueChanged.AddListener(settings, [settings](float) { settings->OnVibrationChange(); });
    buzz->onDragEnd.AddListener(settings, [settings] { settings->OnVibrationEndDrag(); });
    buzz->onClick.AddListener(settings, [settings] { settings->OnVibrationClicked(); });
    settings->vibrationSlider = buzz;
    settings->vibrationButton = buzzFace;

    Text(page, "Note", "Steering sets how far the snake\nslides for a move of your finger.",
         UILayout::At({0.5f, 0.5f}, {0, -530}, {900, 140}), 46, kMuted);
    return BackButton(page, art, settings, [settings] { settings->OnBackButtonClicked(); });
}

eng::UIButton* BuildInstructions(GameObject* page, const Art& art, const SceneConfig& cfg) {
    Headline(page, "Title", "HOW TO PLAY", UILayout::At({0.5f, 1}, {0, -150}, {1000, 170}, {0.5f, 1}), 120);
    struct Line {
        const char* name;
        const char* text;
    };
    const Line lines[] = {
        {"Steer", "Drag sideways or hold the\narrow keys to steer the snake."},
        {"Balls", "Balls add their number\nto the snake's length."},
        {"Blocks", "Blocks cost their number:\none length for every point."},
        {"PowerUps", "Power-ups: safe mode,\nbombs and magnets."},
        {"Killer", "Keep away from the spiky\nkiller: it ends the run."},
        {"Diamonds", nullptr},
    };
    const int perScreen = cfg.gameData.diamondsPerScreen;
    const std::string diamonds = "Each screen past the first\nearns " + std::to_string(perScreen) +
                                 (perScreen == 1 ? " diamond" : " diamonds") + " for skins.";
    constexpr float kRowH = 176, kStep = 196, kTop = 520;
    constexpr int kRows = int(std::size(lines));
    std::vector<GameObject*> rows;
    for (int i = 0; i < kRows; ++i) {
        GameObject* row = Row(page, art, std::string(lines[i].name) + "Row", kTop - float(i) * kStep, kRowH);
        Text(row, "Text", lines[i].text ? lines[i].text : diamonds,
             UILayout::At({0, 0.5f}, {250, 0}, {630, 160}, {0, 0.5f}), 44, eng::White(), false,
             eng::TextAlign::Left);
        rows.push_back(row);
    }
    auto pic = [](GameObject* row, const std::string& name, const SpriteRef& sprite, float x, float side,
                  Color color = eng::White()) {
        return Picture(row, name, sprite, UILayout::At({0, 0.5f}, {x, 0}, {side, side}, {0.5f, 0.5f}), color);
    };
    pic(rows[0], "Swipe", Icon("swipe"), 80, 110);
    pic(rows[0], "Keys", Icon("keys"), 185, 90);
    const float ballSide = 120;
    pic(rows[1], "Ball", Assets::Sprite("sprites/field/ball.svg", 1, 1), 130, ballSide);
    Text(rows[1], "Number", "3", UILayout::At({0, 0.5f}, {130, 2}, {ballSide, ballSide}, {0.5f, 0.5f}), 64,
         kBallText, true);
    const float blockW = 170, blockH = blockW * cfg.block.height / cfg.block.width;
    auto* block =
        UIBuilder::AddImage(rows[2], "Block", Assets::Sprite("sprites/field/block.svg", 1, 1),
                            UILayout::At({0, 0.5f}, {130, 0}, {blockW, blockH}, {0.5f, 0.5f}), kBlockGreen);
    Text(block->gameObject, "Number", "5", UILayout::Fill(), 76, eng::White(), true);
    pic(rows[3], "Liquid", Assets::Sprite("sprites/powerups/liquid.svg", 1, 1), 62, 84);
    pic(rows[3], "Bomb", Assets::Sprite("sprites/powerups/bomb.svg", 1, 1), 132, 84);
    pic(rows[3], "Magnet", Assets::Sprite("sprites/powerups/magnet.svg", 1, 1), 202, 84);
    pic(rows[4], "Killer", Assets::Sprite("sprites/powerups/gamekiller0.svg", 1, 1), 130, 140);
    pic(rows[5], "Diamond", Icon("diamond"), 130, 110);
    // The page leads back through the page switcher, as a button wired in the scene.
    return BackButton(page, art, nullptr, [] {
        if (auto* ui = UIManager::instance) ui->ChangePage(ui->mainMenuPage);
    });
}

} // namespace

void BuildUiObjects(SceneBuild& b) {
    eng::Scene& scene = b.scene;
    const SceneConfig& cfg = b.config;
    const Art art;

    eng::Canvas* canvas = UIBuilder::AddCanvas(scene, "UI Canvas", kCanvasOrder);
    GameObject* root = canvas->gameObject;

    // Every page is built shown, so each behaviour wakes now; the page switcher hides them when it
    // starts. The HUD and the menu start in the first frame, before the switcher (made last), so
    // their subscriptions come after the field's and the HUD's before the menu's.
    GameObject* hudPage = Page(root, "GamePlayPage");
    const Hud hud = BuildHud(hudPage, art, cfg.scene.progressBarSlots);
    BuildResumeCountdown(hudPage, art);
    b.refs.gamePlayUI = hud.ui;

    GameObject* menuPage = Page(root, "MainMenuPage", kMenuShade);
    const Menu menu = BuildMenu(menuPage, art, cfg.shop, b.refs);

    GameObject* settingPage = Page(root, "SettingPage", kPageFill);
    eng::UIButton* settingsBack = BuildSettings(settingPage, art);

    GameObject* instructionPage = Page(root, "InstructionPage", kPageFill);
    eng::UIButton* instructionsBack = BuildInstructions(instructionPage, art, cfg);

    auto* keys = scene.CreateObject("DesktopControls")->AddComponent<DesktopControls>();
    keys->pauseButton = hud.pause;
    keys->resumeButton = menu.resume;
    keys->backButtons = {settingsBack, instructionsBack};
    if (const auto* shop = menu.menu->mainMenuPage->GetComponent<SnakeShopControls>()) {
        keys->carouselPrevious = shop->previousButton;
        keys->carouselNext = shop->nextButton;
    }

    auto* ui = scene.CreateObject("UIManager")->AddComponent<UIManager>();
    ui->mainMenuPage = menuPage;
    ui->gamePlayPage = hudPage;
    ui->settingPage = settingPage;
    ui->instructionPage = instructionPage;
    const ServicesConfig::Link link = cfg.services.RatingLink(eng::Platform::PageAddress());
    ui->storePagePrefix = link.prefix;
    ui->bundleId = link.id;
}
