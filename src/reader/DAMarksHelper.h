#pragma once

#include <memory>

namespace ui {
class GestureRecognizer;
class ViewController;
}  // namespace ui

// The help overlay: a dimmed layer over a controller's whole view with an instruction picture,
// faded in over 0.3 s, faded out and removed by a tap anywhere on it. Each call lays a new overlay
// (the view owns it; nothing here keeps one), and each goes only by a tap on itself. A missing
// picture leaves an empty image view; the overlay still dims and still closes.
class DAMarksHelper {
public:
    // The reader's overlay: the picture "lookHelp" at the view's centre, keeping its place as the
    // view resizes.
    static void showHomeMarksInViewController(ui::ViewController& controller);
    // A second arrangement: "lookHelp2" near the bottom of the screen, fixed, and "lookHelp" centred.
    static void showPhotoWallMarksInViewController(ui::ViewController& controller);
    // Fades out and removes the overlay the recogniser is attached to.
    static void hideMarks(ui::GestureRecognizer& recognizer);
    // A shared instance, made once; nothing uses it.
    static DAMarksHelper& sharedDAMarksHelper();

    // The fade in and out.
    static constexpr double kFadeDuration = 0.3;
};
