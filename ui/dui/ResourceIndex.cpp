/*
 * Reads a resource list through the checked skin read and parses it with a streaming XML reader:
 * the first element must be Resources, and each Skin element below it maps an id to a file. The
 * map is keyed by the id in lower case, while the id list keeps the spelling first seen, in
 * document order.
 */
#include "dui/ResourceIndex.h"

#include <QXmlStreamReader>

#include "dui/SkinFile.h"

namespace ivra::dui {

// Both members are emptied first and filled only at the end, so any failure leaves them empty.
bool ResourceIndex::Load(const QString& path, QString* error) {
    files_.clear();
    ids_.clear();
    QByteArray bytes;
    if (!ReadSkinFile(path, bytes, error)) return false;
    QXmlStreamReader xml(bytes);
    QHash<QString, QString> files;
    QStringList ids;
    bool sawRoot = false;
    while (xml.readNextStartElement()) {
        if (!sawRoot) {
            if (xml.name() != QLatin1String("Resources")) {
                xml.raiseError(QStringLiteral("the root element is not Resources"));
                break;
            }
            sawRoot = true;
            // Without this, skipCurrentElement below would skip the whole root, and no Skin entry
            // would be read.
            continue;
        }
        if (xml.name() == QLatin1String("Skin")) {
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            const QString file = xml.attributes().value(QLatin1String("file")).toString();
            if (id.isEmpty() || file.isEmpty()) {
                xml.raiseError(QStringLiteral("a Skin entry without id or file"));
                break;
            }
            // A repeated id, compared without case, keeps its first place and spelling in the
            // list, but its last file wins: "Dark" then "dark" gives one id, "Dark", with the
            // second file.
            if (!files.contains(id.toLower())) ids << id;
            files.insert(id.toLower(), file);
        }
        // Unknown elements and any children of a Skin entry are passed over whole.
        xml.skipCurrentElement();
    }
    if (xml.hasError() || !sawRoot) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(path, xml.hasError() ? xml.errorString()
                                                                       : QStringLiteral("no Resources element"));
        }
        return false;
    }
    files_ = std::move(files);
    ids_ = std::move(ids);
    return true;
}

}  // namespace ivra::dui
