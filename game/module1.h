// Module1: the whole game state and logic. The start-up procedure Main, the
// per-tick procedure GameTick and the hit handling of the icon sprites. It
// reaches the screen, the pictures, the sound, the clock and the random
// source only through the Platform interface.
#ifndef DESKHUNT_GAME_MODULE1_H
#define DESKHUNT_GAME_MODULE1_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace deskhunt {

// One row of IconTable. X and Y are where the sprite will be drawn at the
// next tick; they hold whole numbers of twips. The icon is alive while DX is
// not 0; an alive icon's DX and DY are 100 or -100, a dead one's 0 and 300.
struct IconRow {
    double X = 0;
    double Y = 0;
    std::int32_t DX = 0;
    std::int32_t DY = 0;
};

constexpr int IconCount = 20;

// The game's tuning values.
constexpr std::int32_t kStartMargin = 100;   // added to every random place
constexpr std::int32_t kFirstStep = 100;     // both axes, at start-up
constexpr std::int32_t kFallStep = 300;      // a dead icon's fall per tick
constexpr std::int32_t kKillScore = 15;
constexpr std::int32_t kScoreCap = 30000;    // a kill never scores beyond it
constexpr std::int32_t kScoreCeiling = 100000;
constexpr std::int32_t kFarEdge = -500;      // left and top turning limit
constexpr int kLiveIconPictures = 25;        // Form2.Image1(1..25)
constexpr std::string_view kSoundFile = "Glass3.wav";

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The current directory joined with a file name by the given separator;
// a directory that already ends in a separator (a root) gets none added.
// An empty directory leaves the bare name.
std::string JoinPath(std::string_view directory, std::string_view name, char separator);

// floor(r x n) for a draw 0 <= r < 1, computed so that it is always below n.
std::int32_t ScaledDraw(float r, std::int32_t n);

// The score caption: "< " + the score with its sign place + " >".
std::string ScoreCaption(std::int32_t score);

class Module1 {
public:
    explicit Module1(Platform& platform) : platform_(platform) {}

    // The start-up procedure; runs once, before any event.
    void Main();
    // One timer tick.
    void GameTick();
    // MouseMove of the Form1.Image1 control array; only Index (0..19) is used.
    void Image1_MouseMove(std::int16_t Index, int Button, int Shift, float X, float Y);
    // The primary screen has a new size, in twips (it changed its mode, or
    // the playfield moved to another screen): from the next tick on the
    // edges, the fall and the rebirths use it. An alive icon wholly beyond
    // the new right or bottom edge is reborn at once, by the rebirth of a
    // fallen icon, so that none wanders unseen back from afar. Between
    // ticks; the same size again changes nothing.
    void NewScreenSize(double widthTwips, double heightTwips);

    // Module-level variables. They start at zero and live for the whole run.
    std::array<IconRow, IconCount> IconTable{};
    std::int32_t IconIndex = 0;
    std::int32_t ScreenWidth = 0;
    std::int32_t ScreenHeight = 0;
    std::int32_t IconSpeed = 0;
    std::int32_t TurnOdds = 0;
    std::int32_t BurstStep = 0;
    std::int32_t Score = 0;
    std::int32_t ParkLeft = 0;
    std::int32_t ParkTop = 0;

private:
    // Three draws: X, Y, then a live-icon picture for sprite i, which then
    // moves right and down by step on each axis.
    void PlaceAtRandom(int i, std::int32_t step);
    // One axis of an alive icon's turn: one draw, then the reversal.
    std::int32_t Turn(double position, std::int32_t step, std::int32_t limit);

    Platform& platform_;
};

}  // namespace deskhunt

#endif
