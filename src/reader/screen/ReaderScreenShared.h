#pragma once

#include "platform/gfx/Geometry.h"

class AppSession;

// What the reading screen and its parts share: the texts shown in place of a chapter's own, the
// loading message, the key its transitions run under, and where the screen finds the running
// session and its own frame.
namespace reader_screen {

// The missing-chapter texts and the text of a chapter whose cleaning left nothing.
inline constexpr const char* kLongMissingText =
    "此章缺失\n原因可能是:\n1、来源站删除了这一章\n2、来源站不可访问\n3.已下载的章节被删除\n\n您可以尝试"
    "重新下载本书，解决该问题。";
inline constexpr const char* kShortMissingText =
    "此章缺失\n原因可能是:\n1、来源站删除了这一章\n2、来源站不可访问";
inline constexpr const char* kParseErrorText = "章节解析错误";
inline constexpr const char* kLoadingText = "玩命加载中...";
// The time-out of a first load and of its retry; a later chapter change waits the client's
// default (net::HttpRequest::kDefaultTimeoutInterval).
inline constexpr double kFirstLoadTimeout = 10.0;
// The key every page-turn and chapter transition runs under on the page view's layer.
inline constexpr const char* kTransitionKey = "animation";
// The tag of the retry alert a failed chapter load shows.
inline constexpr int kRetryAlertTag = 100;

// The running application's session; nullptr when none runs.
AppSession* session();
// The screen's bounds; an old system on a landscape status bar reports them upright.
gfx::Rect screenFrame();

}  // namespace reader_screen
