/*
 * Keeps the last update-check date in a small JSON file. ReadOrInit returns the stored text, or
 * writes and returns today's, and Write replaces the whole file with one date.
 */
#include "shell/UpdateTimeFile.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "base/DebugOutput.h"
#include "base/JsonHelpers.h"

namespace ivra::shell {

QString UpdateTimeFile::DateText(const QDate& date) {
    // Fields are not zero-padded: month 3 and day 5 give "3" and "5".
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString UpdateTimeFile::ReadOrInit(const QDate& today) const {
    const Json::Value root = ReadJson(std::filesystem::path(path_.toStdString()));
    const Json::Value& value = MemberOf(MemberOf(root, "updatelasttime"), "value");
    if (value.isString()) return QString::fromStdString(value.asString());
    // The write's result is ignored, so today's text is returned even when the file could not be
    // written.
    Write(today);
    return DateText(today);
}

bool UpdateTimeFile::Write(const QDate& date) const {
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        DebugLine("update time: cannot make the folder of " + path_.toStdString());
        return false;
    }
    Json::Value root(Json::objectValue);
    root["updatelasttime"]["value"] = DateText(date).toStdString();
    const FileWriteResult written = WriteJson(std::filesystem::path(path_.toStdString()), root);
    if (!written) DebugLine("update time: " + written.error);
    return written.ok;
}

}  // namespace ivra::shell
