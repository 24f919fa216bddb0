// "updatetime.config" in the user's data folder: the date of the last update
// check, {"updatelasttime": {"value": "Y-M-D"}} without leading zeros.
#pragma once

#include <QDate>
#include <QString>

namespace ivra::shell {

class UpdateTimeFile {
public:
    explicit UpdateTimeFile(QString path) : path_(std::move(path)) {}

    // The stored date text; when there is none (no file, unreadable, no such
    // member) today's date, which is then written.
    QString ReadOrInit(const QDate& today = QDate::currentDate()) const;
    // Replaces the file (atomically) with this date; false when it failed,
    // with a debug line.
    bool Write(const QDate& date = QDate::currentDate()) const;

    static QString DateText(const QDate& date);
    const QString& Path() const { return path_; }

private:
    QString path_;
};

}  // namespace ivra::shell
