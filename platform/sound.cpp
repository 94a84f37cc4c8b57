// SPDX-License-Identifier: EUPL-1.2
#include "sound.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <canberra.h>

namespace tributello::platform {

namespace {

PlaySoundHook &Hook() {
    static PlaySoundHook hook;
    return hook;
}

// The file in `folder` whose name equals `name` without regard to case, or empty.
QString FileIn(const QDir &folder, const QString &name) {
    const QString exact = folder.filePath(name);
    if (QFileInfo(exact).isFile()) {
        return exact;
    }
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0) {
            return entry.filePath();
        }
    }
    return {};
}

// The sound context, opened on first use. A context that cannot be opened (no sound server and
// no device) is tried again at the next ding, since a device may appear meanwhile.
ca_context *Context() {
    static ca_context *opened = nullptr;
    if (opened) {
        return opened;
    }
    ca_context *context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS) {
        return nullptr;
    }
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Tributello", nullptr);
    if (ca_context_open(context) != CA_SUCCESS) {
        ca_context_destroy(context);
        return nullptr;
    }
    opened = context;
    return opened;
}

// Starts the sound through libcanberra, which plays it on a thread of its own.
bool Play(const QString &file) {
    ca_context *context = Context();
    if (!context) {
        return false;
    }
    int result;
    if (file.isEmpty()) {
        result = ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                                 "Ding", nullptr);
    } else {
        const QByteArray path = QFile::encodeName(file);
        result = ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, path.constData(),
                                 CA_PROP_EVENT_DESCRIPTION, "Ding", nullptr);
    }
    return result == CA_SUCCESS;
}

}  // namespace

QString FindSoundFile(std::string_view name) {
    const QString wanted = QString::fromLocal8Bit(name.data(), qsizetype(name.size()));
    if (wanted.isEmpty() || wanted.contains(QLatin1Char('/'))) {
        return {};
    }
    if (QString found = FileIn(QDir::current(), wanted); !found.isEmpty()) {
        return found;
    }
    if (QCoreApplication::instance()) {
        const QDir data(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/../share/tributello"));
        return FileIn(data, wanted);
    }
    return {};
}

bool PlaySoundA(const char *sound, const void * /*module*/, unsigned flags) {
    const std::string_view name = sound ? sound : "";
    if (Hook()) {
        Hook()(name, flags);
        return true;
    }
    if (!Play(FindSoundFile(name))) {
        QApplication::beep();
    }
    return true;
}

void SetPlaySoundHook(PlaySoundHook hook) {
    Hook() = std::move(hook);
}

}  // namespace tributello::platform
