-- The template of the book database, copied to Library/BooksDB.sqlite on first use.
--
-- It holds the five tables that exist from the start, all empty. SortBook and BrowseBook are created
-- by the launch, and the two source-id columns of books (SouGouBookID, SouGouBookMD) are added by the
-- launch's upgrade step, so a fresh copy goes through that path on every first launch.
--
-- Ids use AUTOINCREMENT so a deleted row's id is never handed to a new one: the open stamps in
-- SortBook outlive their shelf rows and must not pass to another book.

CREATE TABLE books (
    bookPK INTEGER PRIMARY KEY AUTOINCREMENT,
    bookName text,
    BookAuthor text,
    bookStatus text,
    bookSummary text,
    bookCoverLocalPath text,
    bookDownloadLocalPath text,
    bookDownloadWebPath text,
    bookDownloadStatus integer,
    bookDownloadProgress real,
    bookSubCount integer,
    bookSort integer,
    book_isNew integer,
    bookSource integer,
    bookUpdateTime real
);

CREATE TABLE BookMarks (
    BookMarksID INTEGER PRIMARY KEY AUTOINCREMENT,
    bookPk integer,
    bookName text,
    bookAuthor text,
    downLoadFirstAdress text,
    markChapter integer,
    markChapterName text,
    markPercentage text,
    markWordNumber integer,
    markStoring integer,
    markContentStr text
);

CREATE TABLE ReadSchedule (
    RScheduleID INTEGER PRIMARY KEY AUTOINCREMENT,
    rSbookPK integer,
    rSbookName text,
    rSbookAuthor text,
    rSbookDLAdRess text,
    rScheduleChapter integer,
    rScheduleChapterName text,
    rSchedulePercentage text,
    rScheduleWordNumber integer,
    rScheduleStoring integer,
    rSendTime text
);

CREATE TABLE ReadStatistic (
    ReadStatisticsID INTEGER PRIMARY KEY AUTOINCREMENT,
    statisticBookName text,
    statisticBookAuthor text,
    statisticDLAdRess text
);

CREATE TABLE DownLoadBookList (
    DownLoadBooKListID INTEGER PRIMARY KEY AUTOINCREMENT,
    DownLoadBookPk integer,
    DownLoadBookName text,
    DownLoadBookAuthor text,
    DownLoadLoadLocalPath text,
    DownLoadInfo blob,
    DownLoadType integer,
    DownLoadStatus integer
);
