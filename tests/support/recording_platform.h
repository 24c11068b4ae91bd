// A test double of the Platform interface that records every call in order
// and draws from a scripted list.
#ifndef DESKHUNT_TESTS_SUPPORT_RECORDING_PLATFORM_H
#define DESKHUNT_TESTS_SUPPORT_RECORDING_PLATFORM_H

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace deskhunt::testing {

// The largest draw the random source can give: 1 - 2^-24.
constexpr float kJustBelowOne = 1.0f - 1.0f / 16777216.0f;
// A draw that makes no random turn (floor(r x 20) + 1 is not 1).
constexpr float kNoTurn = 0.5f;
// A draw that makes a random turn.
constexpr float kTurn = 0.0f;

struct Call {
    std::string what{};  // "Left", "Top", "Picture", "Caption", "FormSize", ...
    Sprite sprite = Sprite::Image1;
    int index = 0;
    double value = 0;    // Left/Top twips, or the form's width
    double value2 = 0;   // the form's height
    Picture picture{};
    std::string text{};  // caption or sound path
};

class RecordingPlatform : public Platform {
public:
    RecordingPlatform(double widthTwips, double heightTwips)
        : width_(widthTwips), height_(heightTwips) {}
    ~RecordingPlatform() override {
        EXPECT_TRUE(draws_.empty()) << draws_.size() << " scripted draws left unused";
    }

    // Draws to hand out, in order; a draw beyond the script fails the test.
    void Script(std::initializer_list<float> draws) { draws_.insert(draws_.end(), draws); }
    void Script(std::size_t count, float draw) { draws_.insert(draws_.end(), count, draw); }
    std::size_t DrawsLeft() const { return draws_.size(); }

    std::vector<Call> calls;
    std::string directory = "/home/player";
    int drawsMade = 0;

    void SetLeft(Sprite s, int i, float twips) override { calls.push_back({"Left", s, i, twips}); }
    void SetTop(Sprite s, int i, float twips) override { calls.push_back({"Top", s, i, twips}); }
    void SetPicture(Sprite s, int i, Picture p) override {
        calls.push_back({.what = "Picture", .sprite = s, .index = i, .picture = p});
    }
    float IconWidth() override { return 480; }
    float IconHeight() override { return 480; }
    void SetLabel1Caption(const std::string& c) override {
        calls.push_back({.what = "Caption", .text = c});
    }
    void SetFormSize(float w, float h) override {
        calls.push_back({.what = "FormSize", .value = w, .value2 = h});
    }
    void CopyDesktop() override { calls.push_back({.what = "CopyDesktop"}); }
    void Show() override { calls.push_back({.what = "Show"}); }
    double ScreenWidthTwips() override { return width_; }
    double ScreenHeightTwips() override { return height_; }
    void Randomize() override { calls.push_back({.what = "Randomize"}); }
    float Rnd() override {
        ++drawsMade;
        if (draws_.empty()) {
            ADD_FAILURE() << "draw " << drawsMade << " is beyond the script";
            return kNoTurn;
        }
        const float r = draws_.front();
        draws_.pop_front();
        return r;
    }
    std::string CurrentDirectory() override { return directory; }
    void PlaySound(const std::string& path) override {
        calls.push_back({.what = "Sound", .text = path});
    }
    void UnloadForm1() override { calls.push_back({.what = "UnloadForm1"}); }
    void UnloadForm2() override { calls.push_back({.what = "UnloadForm2"}); }
    void End() override { calls.push_back({.what = "End"}); }

    std::vector<Call> CallsOf(const std::string& what) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what) out.push_back(c);
        return out;
    }

private:
    double width_;
    double height_;
    std::deque<float> draws_;
};

}  // namespace deskhunt::testing

#endif
