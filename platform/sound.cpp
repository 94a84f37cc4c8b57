// SPDX-License-Identifier: EUPL-1.2
#include "sound.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <canberra.h>

#include "on_demand.h"

namespace tributello::platform {

namespace {

// The sound theme's functions, from its library opened at the first ding.
struct Canberra {
    OnDemandLibrary library{"libcanberra.so.0"};
    decltype(&::ca_context_create) create =
        library.Resolve<decltype(::ca_context_create)>("ca_context_create");
    decltype(&::ca_context_change_props) changeProps =
        library.Resolve<decltype(::ca_context_change_props)>("ca_context_change_props");
    decltype(&::ca_context_open) open =
        library.Resolve<decltype(::ca_context_open)>("ca_context_open");
    decltype(&::ca_context_destroy) destroy =
        library.Resolve<decltype(::ca_context_destroy)>("ca_context_destroy");
    decltype(&::ca_context_play) play =
        library.Resolve<decltype(::ca_context_play)>("ca_context_play");
};

// The sound library, or null where it cannot be loaded.
const Canberra *SoundLibrary() {
    static const Canberra canberra;
    return canberra.library.Usable() ? &canberra : nullptr;
}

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
ca_context *Context(const Canberra &canberra) {
    static ca_context *opened = nullptr;
    if (opened) {
        return opened;
    }
    ca_context *context = nullptr;
    if (canberra.create(&context) != CA_SUCCESS) {
        return nullptr;
    }
    canberra.changeProps(context, CA_PROP_APPLICATION_NAME, "Tributello", nullptr);
    if (canberra.open(context) != CA_SUCCESS) {
        canberra.destroy(context);
        return nullptr;
    }
    opened = context;
    return opened;
}

// Starts the sound through libcanberra, which plays it on a thread of its own.
bool Play(const QString &file) {
    const Canberra *canberra = SoundLibrary();
    ca_context *context = canberra != nullptr ? Context(*canberra) : nullptr;
    if (!context) {
        return false;
    }
    int result;
    if (file.isEmpty()) {
        result = canberra->play(context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                                "Ding", nullptr);
    } else {
        const QByteArray path = QFile::encodeName(file);
        result = canberra->play(context, 0, CA_PROP_MEDIA_FILENAME, path.constData(),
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
