#pragma once

#include "platform/gfx/Image.h"

// What the head cell's four buttons (DetailFirstCollectionViewCell) ask of their screen, each with
// the cover the cell shows.
class DetailFirstFuncActionDelegate {
public:
    enum class Action { ReadBook, Share, DownLoad, LookMuLu };

    virtual ~DetailFirstFuncActionDelegate() = default;
    // Whether the screen takes the action's message; a screen that does not is never sent it.
    virtual bool answersTo(Action action) const = 0;
    virtual void readBookAction(const gfx::ImagePtr& cover) = 0;
    virtual void shareBtnAction(const gfx::ImagePtr& cover) = 0;
    virtual void downLoadBtnAction(const gfx::ImagePtr& cover) = 0;
    virtual void lookMuLuBtnAction(const gfx::ImagePtr& cover) = 0;
};
