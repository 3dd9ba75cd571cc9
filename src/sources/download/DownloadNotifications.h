#pragma once

// The names of the notifications the download and update engines post and observe. Screens that
// only follow downloads include this header alone.
//
// Posted on the default centre, each object an ns::Value: "downloadProgress" [name, author, source
// code, progress value, chapter count] (texts, from a background queue or the main queue),
// "aBookDownloadFinished" [name, author] and "aBookUpdateFinished" name (from a background queue),
// "stopUpdateVantrel" (nothing). The engine never holds its lock while it posts; observers that touch
// screens register for the main queue. Observed: "DownLoadBookDelete" (object {"delBookName",
// "delBookAuthor", "allDelete"}).
struct DownloadNotifications {
    static constexpr const char* kDownloadProgressNotification = "downloadProgress";
    static constexpr const char* kBookDownloadFinishedNotification = "aBookDownloadFinished";
    static constexpr const char* kBookUpdateFinishedNotification = "aBookUpdateFinished";
    static constexpr const char* kStopUpdateNotification = "stopUpdateVantrel";
    static constexpr const char* kDeleteBookNotification = "DownLoadBookDelete";
};
