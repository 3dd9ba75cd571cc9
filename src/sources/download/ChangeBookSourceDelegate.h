#pragma once

#include "platform/foundation/Value.h"

// What the shared NetWork tells the change-of-source list once it has fetched one chapter from the
// chosen site into the book folder (NetWork::updateSingleAbook). Sent on the main thread, whether
// the request succeeded or not; a chapter that failed keeps its old file.
class ChangeBookSourceDelegate {
public:
    virtual ~ChangeBookSourceDelegate() = default;

    // `bookDic` is the site dictionary the caller passed, unchanged.
    virtual void bookDownLoadSuccess(const ns::Value& bookDic) = 0;
};
