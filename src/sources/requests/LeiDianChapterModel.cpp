/*
 * Fills a source-6 catalogue entry from one chapter dictionary, reading each of its four fields as
 * text with a fixed fallback for a missing key.
 */
#include "sources/requests/LeiDianChapterModel.h"

#include "sources/requests/RecordFields.h"

LeiDianChapterModel::LeiDianChapterModel(const ns::Value& dictionary) {
    chapterCidx = record_fields::text(dictionary, "cidx", "0");
    chapterID = record_fields::text(dictionary, "id", "");
    chapterName = record_fields::text(dictionary, "title", "暂无");
    chapterUrl = record_fields::text(dictionary, "url", "");
}
