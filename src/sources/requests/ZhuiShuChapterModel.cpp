/*
 * Reads a catalogue object's "title" into the inherited chapterName and its "link" into
 * chapterUrl.
 */
#include "sources/requests/ZhuiShuChapterModel.h"

#include "sources/requests/RecordFields.h"

ZhuiShuChapterModel::ZhuiShuChapterModel(const ns::Value& dictionary) {
    chapterName = record_fields::text(dictionary, "title", "暂无");
    chapterUrl = record_fields::text(dictionary, "link", "");
}
