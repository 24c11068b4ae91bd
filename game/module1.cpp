#include "game/module1.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace deskhunt {

std::string JoinPath(std::string_view directory, std::string_view name, char separator) {
    std::string path(directory);
    const bool endsInSeparator =
        !path.empty() && (path.back() == separator || (separator == '\\' && path.back() == '/'));
    if (!path.empty() && !endsInSeparator) path += separator;
    path += name;
    return path;
}

std::int32_t ScaledDraw(float r, std::int32_t n) {
    // In double the product of a float below 1 and a 32-bit integer is exact,
    // so it stays below n; in float it could round up to n.
    const double product = static_cast<double>(r) * n;
    // Truncation is the floor of the non-negative products the game makes,
    // and much cheaper than std::floor without SSE4.1.
    return product >= 0 ? static_cast<std::int32_t>(product)
                        : static_cast<std::int32_t>(std::floor(product));
}

namespace {

// A screen size in twips as the game holds it: whole twips, halves to the
// even one.
std::int32_t WholeTwips(double twips) { return static_cast<std::int32_t>(std::nearbyint(twips)); }

}  // namespace

std::string ScoreCaption(std::int32_t score) {
    // The blank before the digits is the sign place of a non-negative number.
    return "<  " + std::to_string(score) + " >";
}

void Module1::PlaceAtRandom(int i, std::int32_t step) {
    IconRow& icon = IconTable[i];
    icon.X = ScaledDraw(platform_.Rnd(), ScreenWidth) + kStartMargin;
    icon.Y = ScaledDraw(platform_.Rnd(), ScreenHeight) + kStartMargin;
    icon.DX = step;
    icon.DY = step;
    const int k = ScaledDraw(platform_.Rnd(), kLiveIconPictures) + 1;
    platform_.SetPicture(Sprite::Image1, i, Picture{Form2Array::Image1, k});
}

void Module1::Main() {
    IconSpeed = 100;
    TurnOdds = 20;
    platform_.Randomize();
    ScreenWidth = WholeTwips(platform_.ScreenWidthTwips());
    ScreenHeight = WholeTwips(platform_.ScreenHeightTwips());

    for (IconIndex = 0; IconIndex < IconCount; ++IconIndex) PlaceAtRandom(IconIndex, kFirstStep);

    BurstStep = 0;
    ParkLeft = -1000;
    ParkTop = -1000;
    platform_.SetLeft(Sprite::Image2, 0, static_cast<float>(ParkLeft));
    platform_.SetTop(Sprite::Image2, 0, static_cast<float>(ParkTop));

    platform_.SetFormSize(static_cast<float>(platform_.ScreenWidthTwips()),
                          static_cast<float>(platform_.ScreenHeightTwips()));
    platform_.CopyDesktop();
    Score = 0;
    platform_.Show();
}

void Module1::NewScreenSize(double widthTwips, double heightTwips) {
    const std::int32_t width = WholeTwips(widthTwips);
    const std::int32_t height = WholeTwips(heightTwips);
    if (width == ScreenWidth && height == ScreenHeight) return;
    ScreenWidth = width;
    ScreenHeight = height;
    // The edge turns would bring such an icon back too, but from far out
    // (a screen that shrank from 7680 to 1280 pixels) only after some
    // fifteen seconds; a falling icon keeps its fall, which the new size
    // ends soon enough.
    for (IconIndex = 0; IconIndex < IconCount; ++IconIndex) {
        const IconRow& icon = IconTable[IconIndex];
        if (icon.DX != 0 && (icon.X >= ScreenWidth || icon.Y >= ScreenHeight))
            PlaceAtRandom(IconIndex, IconSpeed);
    }
}

std::int32_t Module1::Turn(double position, std::int32_t step, std::int32_t limit) {
    const bool atRandom = ScaledDraw(platform_.Rnd(), TurnOdds) + 1 == 1;
    if (atRandom || position > limit || position < kFarEdge) step = -step;
    // An icon still beyond an edge after the reversal would reverse again at
    // every tick and never come back: send it back towards the screen.
    if (position > limit) step = -std::abs(step);
    if (position < kFarEdge) step = std::abs(step);
    return step;
}

void Module1::GameTick() {
    for (IconIndex = 0; IconIndex < IconCount; ++IconIndex) {
        IconRow& icon = IconTable[IconIndex];
        platform_.SetLeft(Sprite::Image1, IconIndex, static_cast<float>(icon.X));
        platform_.SetTop(Sprite::Image1, IconIndex, static_cast<float>(icon.Y));
        icon.X += icon.DX;
        icon.Y += icon.DY;
        if (icon.DX != 0) {
            icon.DX = Turn(icon.X, icon.DX, ScreenWidth);
            icon.DY = Turn(icon.Y, icon.DY, ScreenHeight);
        } else if (icon.Y > std::max(ScreenWidth, ScreenHeight)) {
            // Past the bottom of the screen, whichever way the screen is turned.
            PlaceAtRandom(IconIndex, IconSpeed);
        }
    }

    Score -= 1;
    if (Score < 0) Score = 0;
    if (Score > kScoreCeiling) Score = kScoreCeiling;
    platform_.SetLabel1Caption(ScoreCaption(Score));

    switch (BurstStep) {
    case 1:
    case 2:
    case 3:
    case 4:
        platform_.SetPicture(Sprite::Image2, 0, Picture{Form2Array::Image2, BurstStep - 1});
        ++BurstStep;
        break;
    case 5:
        platform_.SetLeft(Sprite::Image2, 0, -1000.0f);
        platform_.SetTop(Sprite::Image2, 0, -1000.0f);
        BurstStep = 0;
        break;
    default:
        break;
    }
}

void Module1::Image1_MouseMove(std::int16_t Index, int /*Button*/, int /*Shift*/, float /*X*/,
                               float /*Y*/) {
    if (Index < 0 || Index >= IconCount) return;
    IconRow& icon = IconTable[Index];
    if (icon.DX == 0) return;

    Score += kKillScore;
    if (Score > kScoreCap) Score = kScoreCap;
    platform_.PlaySound(JoinPath(platform_.CurrentDirectory(), kSoundFile, kPathSeparator));
    platform_.SetPicture(Sprite::Image1, Index, Picture{Form2Array::Image1, 0});
    icon.DX = 0;
    icon.DY = kFallStep;
    platform_.SetLeft(Sprite::Image2, 0, static_cast<float>(icon.X - platform_.IconWidth() / 2));
    platform_.SetTop(Sprite::Image2, 0, static_cast<float>(icon.Y - platform_.IconHeight() / 2));
    BurstStep = 1;
}

}  // namespace deskhunt
