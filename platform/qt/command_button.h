// Command1: a standard push button that Space and also Enter press while it
// has the focus. It keeps its face, as the style draws it over nothing, and
// draws it again only when its look (state, size, caption) changes, so that
// the playfield can compose it like any other control. GUI thread only.
#ifndef DESKHUNT_PLATFORM_QT_COMMAND_BUTTON_H
#define DESKHUNT_PLATFORM_QT_COMMAND_BUTTON_H

#include <QImage>
#include <QPushButton>
#include <QString>

#include <functional>

namespace deskhunt::qt {

class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The face at the window's pixel ratio, premultiplied ARGB; null before
    // the first paint.
    const QImage& Face() const { return face_; }
    // Called after each paint that changed the face.
    void SetFaceChanged(std::function<void()> changed) { faceChanged_ = std::move(changed); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage face_{};
    QString faceKey_{};
    std::function<void()> faceChanged_{};
};

}  // namespace deskhunt::qt

#endif
