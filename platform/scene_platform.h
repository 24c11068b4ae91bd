// The operations of Platform that every front end carries out the same way:
// the sprites' places and pictures and the score caption go to the scene of
// windowless controls, the random draws to the shared random source. A front
// end derives from this and gives its scene; it implements the rest (the
// window, the desktop copy, the sound, the program's end) itself.
#ifndef DESKHUNT_PLATFORM_SCENE_PLATFORM_H
#define DESKHUNT_PLATFORM_SCENE_PLATFORM_H

#include <string>

#include "platform/platform.h"
#include "platform/random_source.h"
#include "platform/scene.h"

namespace deskhunt {

class ScenePlatform : public Platform {
public:
    void SetLeft(Sprite sprite, int index, float twips) override { Controls().SetLeft(sprite, index, twips); }
    void SetTop(Sprite sprite, int index, float twips) override { Controls().SetTop(sprite, index, twips); }
    void SetPicture(Sprite sprite, int index, Picture picture) override {
        Controls().SetPicture(sprite, index, picture);
    }
    float IconWidth() override { return static_cast<float>(Icon0().design->width); }
    float IconHeight() override { return static_cast<float>(Icon0().design->height); }
    void SetLabel1Caption(const std::string& caption) override { Controls().SetLabel1Caption(caption); }

    void Randomize() override { random_.Randomize(); }
    float Rnd() override { return random_.Rnd(); }

protected:
    // Form1's windowless controls, which these operations change.
    virtual Scene& Controls() = 0;

private:
    const Element& Icon0() { return Controls().SpriteElement(Sprite::Image1, 0); }

    RandomSource random_{};
};

}  // namespace deskhunt

#endif
