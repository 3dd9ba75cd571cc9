// The re-download of one chapter of a first-service shelf book from another site.
#include "core/Common.h"
#include "core/DebugLog.h"
#include "platform/foundation/Dispatch.h"
#include "sources/NetWork.h"
#include "sources/download/NetWorkDownloadEngine.h"

void NetWork::updateSingleAbook(const ns::Value& bookDic,
                                std::int64_t bookIndexChapter,
                                const std::string& downloadLocalPath,
                                std::int64_t /*bookPK*/) {
    // A queue of its own: the re-download runs beside the download queue and touches none of it.
    auto queue = std::make_shared<net::RequestOperationQueue>();
    const BookFolder folder(downloadLocalPath);
    const std::int64_t n = bookIndexChapter;

    ns::dispatchGlobal([queue, folder, n, bookDic] {
        net::RequestOperation::Ptr operation =
            net::RequestOperation::make(ChapterRequests::webSearchRequest(bookDic));
        ns::Value userInfo = ns::Value::dictionary({{"chapterNum", ns::Value(n)}});
        if (const ns::Value* text = bookDic.find("text")) {
            userInfo.set("chapterText", *text);
        }
        operation->userInfo = userInfo;

        const std::string chapterPath = folder.chapterPath(n);
        DebugLog("下载路径： %@ ", chapterPath);
        Common::addSkipBackupAttributeToItemAtURL(chapterPath);
        // The old chapter stays unless the other site's answer is whole and holds the chapter.
        const std::string downloadPath = folder.chapterDownloadPath(n);
        operation->setOutputFile(downloadPath);
        operation->setCompletionBlockWithSuccess(
            [folder, n, downloadPath](net::RequestOperation&, const std::string&) {
                if (folder.commitChapter(n, downloadPath, 1)) {
                    Common::addSkipBackupAttributeToItemAtURL(folder.chapterPath(n));
                }
            },
            nullptr);

        queue->setMaxConcurrentOperationCount(5);
        queue->addBatch(
            {operation},
            [](std::size_t finished, std::size_t) {
                DebugLog("download numberOfFinishedOperations is %d", static_cast<int>(finished));
            },
            [queue, bookDic](const std::vector<net::RequestOperation::Ptr>&) mutable {
                // The queue is let go away from the main thread, where its workers are joined.
                ns::dispatchGlobal([queue = std::move(queue), bookDic]() mutable {
                    queue.reset();
                    ns::dispatchMain([bookDic] {
                        if (auto delegate = NetWork::createNetWork().bookSourceDelegate()) {
                            delegate->bookDownLoadSuccess(bookDic);
                        }
                    });
                });
            });
    });
}
