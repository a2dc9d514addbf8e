#pragma once
// The screens that the desktop stand-ins of the phone's services show over the game: the game
// services' sign-in page and leaderboard page, the notification banner and the share sheet's short
// confirmation. They are screen-space controls on a canvas of their own above every page of the
// game, built into the current scene when first needed (again after a scene that dropped them).
// The two pages are modal: they take every touch until closed. The banner and the confirmation go
// by themselves after a few seconds of unscaled time; a tap on the banner closes it at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"

namespace eng {

class Canvas;
class GameObject;
class UIText;

class DesktopScreens {
  public:
    struct LeaderboardRow {
        int rank = 0;
        std::string name;
        int64_t score = 0;
        bool own = false;     // the signed-in player's row
        bool pending = false; // a run of the player's on its way to the board (no rank yet)
    };
    // What a leaderboard page shows besides its rows: tabs between boards (none when empty), with the
    // one shown and what a tap on another does, and a state line ("loading", "offline") under the
    // caption; an empty board says so when the state line is empty.
    struct LeaderboardView {
        std::vector<std::string> tabs;
        size_t tab = 0;
        std::function<void(size_t)> onTab;
        std::string state;
        std::string stateNote; // under the state line: what it means for the player
        std::string footnote;  // under the rows, where they leave room
    };

    static constexpr float kBannerSeconds = 6.0f;
    static constexpr float kToastSeconds = 2.5f;

    // The sign-in page: the player types a name (TextEntry; the phone's keyboard) or steps through
    // `names` (at least one) starting at `selected`, and signs in with it, or cancels (nullopt). A page
    // already open is answered as cancelled first.
    void ShowSignIn(std::vector<std::string> names, size_t selected,
                    std::function<void(std::optional<std::string>)> done);
    // The leaderboard page: title, the rows in rank order, and who is signed in (for the caption).
    // Sign out closes the page and calls onSignOut.
    void ShowLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& rows,
                         const std::string& playerName, std::function<void()> onSignOut,
                         const LeaderboardView& view);
    void ShowLeaderboard(const std::string& title, const std::vector<LeaderboardRow>& rows,
                         const std::string& playerName, std::function<void()> onSignOut);
    void ShowBanner(const std::string& title, const std::string& text);
    void ShowToast(const std::string& text);

    void CloseSignIn(bool signIn);
    void CloseLeaderboard();
    // The sign-in page's name steps (its arrows): the name becomes the next one offered.
    void StepName(int by);
    // Typing on the sign-in page (TextEntry, each frame): backspaces, then text added to the name,
    // keeping only what a player name may hold, up to kNameLength characters. Text typed over a name
    // offered replaces it.
    void TypeName(const std::string& utf8, int backspaces = 0);
    static constexpr size_t kNameLength = 16;

    // Per frame: timed screens go.
    void Tick();
    // Drops every screen (the services are closing); no callback runs.
    void Reset();

    bool SignInShown() const;
    bool LeaderboardShown() const;
    bool BannerShown() const;
    bool ToastShown() const;
    // The name the page would sign in with: typed, or the one stepped to.
    const std::string& SelectedName() const;
    // What the shown leaderboard page lists, and the banner's and confirmation's texts.
    const std::vector<LeaderboardRow>& ShownRows() const { return _rows; }
    std::string BannerText() const;
    std::string ToastText() const;

  private:
    GameObject* Root();
    void RefreshName();
    Ref<GameObject> _canvas;
    Ref<GameObject> _signIn, _leaderboard, _banner, _toast;
    Ref<UIText> _nameText;
    std::vector<std::string> _names;
    size_t _selected = 0;
    std::string _typed;
    bool _offered = false; // _typed is a name offered, not one typed
    std::function<void(std::optional<std::string>)> _signInDone;
    std::vector<LeaderboardRow> _rows;
    std::string _bannerText, _toastText;
    double _bannerUntil = 0, _toastUntil = 0;
};

} // namespace eng
