#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <system_error>

namespace deskhunt::qt {

void QuitEventLoop() { QCoreApplication::exit(0); }

QtPlatform::QtPlatform(std::function<void()> end)
    : form2_(std::make_unique<PictureStore>()),
      form1_(std::make_unique<PlayfieldWindow>(*form2_)),
      sound_(std::make_unique<GlassSound>([] { QApplication::beep(); })),
      end_(std::move(end)) {}

// The window goes before the store whose pictures it shows.
QtPlatform::~QtPlatform() {
    sound_.reset();
    form1_.reset();
    form2_.reset();
}

void QtPlatform::Connect(Form1Events& events) { form1_->SetEvents(&events); }

void QtPlatform::SetLeft(Sprite sprite, int index, float twips) {
    form1_->Controls().SetLeft(sprite, index, twips);
}

void QtPlatform::SetTop(Sprite sprite, int index, float twips) {
    form1_->Controls().SetTop(sprite, index, twips);
}

void QtPlatform::SetPicture(Sprite sprite, int index, Picture picture) {
    form1_->Controls().SetPicture(sprite, index, picture);
}

float QtPlatform::IconWidth() {
    return static_cast<float>(form1_->Controls().SpriteElement(Sprite::Image1, 0).design->width);
}

float QtPlatform::IconHeight() {
    return static_cast<float>(form1_->Controls().SpriteElement(Sprite::Image1, 0).design->height);
}

void QtPlatform::SetScoreCaption(const std::string& caption) {
    form1_->Controls().SetLabel1Caption(QString::fromStdString(caption));
}

void QtPlatform::SetFormSize(float widthTwips, float heightTwips) {
    form1_->SetFormSize(widthTwips, heightTwips);
}

void QtPlatform::CopyDesktop() { form1_->CopyDesktop(); }

void QtPlatform::Show() { form1_->ShowPlayfield(); }

double QtPlatform::ScreenWidthTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() * double{form1::kTwipsPerPixel} : 0.0;
}

double QtPlatform::ScreenHeightTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() * double{form1::kTwipsPerPixel} : 0.0;
}

void QtPlatform::Randomize() { random_.Randomize(); }

float QtPlatform::Rnd() { return random_.Rnd(); }

std::string QtPlatform::CurrentDirectory() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

void QtPlatform::PlaySound(const std::string& path) { sound_->Play(path); }

void QtPlatform::UnloadForm1() { form1_->Unload(); }

// The store's pictures are still shared with the playfield's sprites; both
// are released together when the platform goes, after the event loop.
void QtPlatform::UnloadForm2() {}

void QtPlatform::End() {
    if (end_) end_();
}

}  // namespace deskhunt::qt
