// The per-source records read from the services' answers, and the chapter requests built from them
// and from a stored task.
#include <memory>

#include "FuzzTarget.h"
#include "core/BookModel.h"
#include "platform/foundation/Json.h"
#include "sources/requests/BookDetailModel.h"
#include "sources/requests/ChapterModel.h"
#include "sources/requests/ChapterRequests.h"
#include "sources/requests/LeiDianChapterModel.h"
#include "sources/requests/LeiDianDetailModel.h"
#include "sources/requests/YiSouBookDetailModel.h"
#include "sources/requests/YiSouChapterModel.h"
#include "sources/requests/ZhuiShuChapterModel.h"
#include "sources/requests/ZhuiShuDetailModel.h"

namespace {

// The chapter list of a task of `source`, read from the answer's entries.
std::vector<std::shared_ptr<ChapterEntry>> entriesOf(const ns::Value& list, std::int64_t source) {
    std::vector<std::shared_ptr<ChapterEntry>> entries;
    // Each element of the list becomes one entry; a list with no elements gives an empty vector,
    // and the model type is chosen per element from `source`.
    for (const ns::Value& entry : list.elements()) {
        // Sources 3, 4 and 5 have their own chapter models; every other value, including 1 and 6
        // used below, falls to the LeiDian model.
        switch (source) {
            case 3:
                entries.push_back(std::make_shared<ChapterModel>(entry));
                break;
            case 4:
                entries.push_back(std::make_shared<YiSouChapterModel>(entry));
                break;
            case 5:
                entries.push_back(std::make_shared<ZhuiShuChapterModel>(entry));
                break;
            default:
                entries.push_back(std::make_shared<LeiDianChapterModel>(entry));
        }
    }
    return entries;
}

}  // namespace

MOYE_FUZZ_TARGET(records) {
    const auto value = ns::parseJson(fuzz::bytes(data, size));
    if (!value) {
        return 0;
    }
    const ns::Value& v = *value;
    // Both detail models are built with type 0 and with type 1 from the same input and are
    // discarded at the end of each pass.
    for (const std::int64_t type : {0, 1}) {
        BookDetailModel souGou(v, type);
        YiSouBookDetailModel yiSou(v, type);
    }
    ZhuiShuDetailModel zhuiShu(v);
    LeiDianDetailModel leiDian(v);

    const ChapterModel souGouChapter(v);
    const YiSouChapterModel yiSouChapter(v);
    const ZhuiShuChapterModel zhuiShuChapter(v);
    const LeiDianChapterModel leiDianChapter(v);
    // The id and the value under "md" feed the SouGou and YiSou requests and every stored task
    // below.
    const std::string id = v["id"].stringValue();
    const std::string second = v["md"].stringValue();
    ChapterRequests::webSearchRequest(v);
    ChapterRequests::souGouRequest(souGouChapter, id, second);
    ChapterRequests::yiSouRequest(yiSouChapter, id, second);
    ChapterRequests::zhuiShuRequest(zhuiShuChapter);
    ChapterRequests::leiDianRequest(leiDianChapter, id);

    // A stored task of each source, its chapter list taken from the input.
    for (const std::int64_t source : {1, 3, 4, 5, 6}) {
        auto task = std::make_shared<BookModel>();
        task->bookSource = source;
        task->bookName = v["title"].stringValue();
        task->souGouBookID = id;
        task->souGouBookMD = second;
        // Source 1 gets no stored chapter list; instead the whole input goes to forTask, while the
        // other sources pass an empty Value and rely on the entries built from "chapters".
        if (source != 1) {
            task->arrayOfChapterDetail = entriesOf(v["chapters"], source);
        }
        const auto catalogue = ChapterRequests::forTask(source == 1 ? v : ns::Value(), task);
        // forTask may give no catalogue; that source is then skipped.
        if (!catalogue) {
            continue;
        }
        // At most 64 chapters are visited so a huge list stays quick; each visit asks for the
        // title and the request of index i.
        for (std::size_t i = 0; i < catalogue->count() && i < 64; ++i) {
            catalogue->title(i);
            catalogue->request(i);
        }
    }
    return 0;
}
