// SPDX-License-Identifier: EUPL-1.2
// The real program's window as a screen reader meets it: the program runs on the display of
// with_x11.sh, with the desktop's accessibility bus of with_atspi.sh, and this test reads its
// accessible tree from outside, over AT-SPI (D-Bus), as Orca does. Every control must be there
// with its role and a name, the report area named as the report, the window a frame with its
// title, and the texts of the two status bars (the hint, the clock) readable below them.
// Usage: ui_atspi_test PROGRAM
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The program to start, after the emulator's words in a cross-build.
QStringList command;

// An object on the bus: the connection that serves it and its path.
struct Ref {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &out, const Ref &ref) {
    out.beginStructure();
    out << ref.service << ref.path;
    out.endStructure();
    return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, Ref &ref) {
    in.beginStructure();
    in >> ref.service >> ref.path;
    in.endStructure();
    return in;
}

}  // namespace

Q_DECLARE_METATYPE(Ref)
Q_DECLARE_METATYPE(QList<Ref>)

namespace {

constexpr const char *kAccessible = "org.a11y.atspi.Accessible";

// One accessible object as AT-SPI gives it.
struct Node {
    std::string role;
    std::string name;
    std::string description;
    bool editable = false;
    int depth = 0;
    int parent = -1;  // index in the walk
};

// AT-SPI's state numbers (AtspiStateType): the one for text the user can change.
constexpr int kStateEditable = 7;

class Reader {
public:
    explicit Reader(QDBusConnection bus) : bus_(std::move(bus)) {}

    QList<Ref> Children(const Ref &ref) {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path.path(),
                                                           kAccessible, "GetChildren");
        const QDBusReply<QList<Ref>> reply = bus_.call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value() : QList<Ref>();
    }

    std::string Property(const Ref &ref, const char *name) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            ref.service, ref.path.path(), "org.freedesktop.DBus.Properties", "Get");
        call << QString(kAccessible) << QString(name);
        const QDBusReply<QDBusVariant> reply = bus_.call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value().variant().toString().toStdString() : "";
    }

    std::string RoleName(const Ref &ref) {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path.path(),
                                                           kAccessible, "GetRoleName");
        const QDBusReply<QString> reply = bus_.call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value().toStdString() : "";
    }

    bool Editable(const Ref &ref) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(ref.service, ref.path.path(), kAccessible, "GetState");
        const QDBusReply<QList<uint>> reply = bus_.call(call, QDBus::Block, 5000);
        return reply.isValid() && !reply.value().isEmpty() &&
               (reply.value()[0] & (1u << kStateEditable)) != 0;
    }

    // The object and everything below it, depth first.
    void Walk(const Ref &ref, int depth, int parent, std::vector<Node> &out) {
        out.push_back({RoleName(ref), Property(ref, "Name"), Property(ref, "Description"),
                       Editable(ref), depth, parent});
        const int self = int(out.size()) - 1;
        for (const Ref &child : Children(ref)) {
            Walk(child, depth + 1, self, out);
        }
    }

private:
    QDBusConnection bus_;
};

// The names of the labels below the status bar named `bar`: the texts it shows.
std::vector<std::string> BarTexts(const std::vector<Node> &tree, const std::string &bar) {
    std::vector<std::string> texts;
    for (const Node &n : tree) {
        if (n.parent >= 0 && tree[n.parent].role == "status bar" && tree[n.parent].name == bar &&
            n.role == "label") {
            texts.push_back(n.name);
        }
    }
    return texts;
}

QDBusConnection AccessibilityBus() {
    QDBusMessage call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                       "org.a11y.Bus", "GetAddress");
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(call);
    if (!address.isValid()) {
        ADD_FAILURE() << "no accessibility bus (run under with_atspi.sh)";
        return QDBusConnection(QString());
    }
    return QDBusConnection::connectToBus(address.value(), "a11y");
}

TEST(AtSpi, EveryControlHasItsRoleAndName) {
    QDBusConnection bus = AccessibilityBus();
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    Reader reader(bus);

    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    // In a cross-build the emulator's words come first: the program is the last argument.
    window.start(command.front(), command.mid(1));
    ASSERT_TRUE(window.waitForStarted(5000));

    // The program's application object appears among the registry's children, and its window
    // below it once the window is shown.
    const Ref root{"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")};
    std::vector<Node> tree;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        for (const Ref &app : reader.Children(root)) {
            if (reader.Property(app, "Name") == "Tributello_v5" &&
                !reader.Children(app).isEmpty()) {
                tree.clear();
                reader.Walk(app, 0, -1, tree);
            }
        }
        // The whole window: the frame and the last control the form description creates, and
        // the clock after its first tick.
        if (tree.size() > 20 && !BarTexts(tree, "Data e ora").empty() &&
            BarTexts(tree, "Data e ora").front() != "") {
            break;
        }
        QThread::msleep(200);
    }
    window.kill();
    window.waitForFinished(5000);
    ASSERT_GT(tree.size(), 20u) << "the program's window never appeared on the accessibility bus";

    std::string dump;
    for (const Node &n : tree) {
        dump += std::string(2 * n.depth, ' ') + n.role + " [" + n.name + "] (" + n.description +
                ")" + (n.editable ? " editable" : "") + "\n";
    }
    SCOPED_TRACE("the tree:\n" + dump);

    // The application, and below it its one window: a frame named by its caption.
    ASSERT_EQ(tree[0].role, "application");
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(tree[1].role, "frame");
    EXPECT_EQ(tree[1].name,
              "              Tributello                Programma Freeware                 MZ_38");
    int windows = 0;
    for (const Node &n : tree) {
        windows += n.parent == 0 ? 1 : 0;
    }
    EXPECT_EQ(windows, 1);

    // Every control of the window, each exactly once: role, name, hint, editable or not.
    const Node controls[] = {
        {"label", "Tributello  dei  fabbricati  di  cat.  A,  B,  C  (NO A10 e C1)", "", false},
        {"label", "Nome", "", false},
        {"label", "Cognome", "", false},
        {"label", "Codice Fiscale", "", false},
        {"panel", "Dati dell'immobile", "", false},
        {"label", "Rendita catastale", "", false},
        {"label", "Rivalutazione", "", false},
        {"label", "Aliquota ICI", "", false},
        {"label", "Detrazione", "", false},
        {"label", "Percentuale", "", false},
        {"label", "di possesso", "", false},
        {"label", "Mesi di possesso", "", false},
        {"text", "Nome", "   Inserire qui il nome", true},
        {"text", "Cognome", "   Inserire qui il cognome", true},
        {"text", "Codice Fiscale", "   Inserire qui il codice fiscale", true},
        {"text", "Rendita catastale", "  Inserire qui la rendita catastale", true},
        {"text", "Rivalutazione", "Inserire qui la rivalutazione catastale", true},
        {"text", "Aliquota ICI", "   Inserire qui l'aliquota ICI", true},
        {"text", "Detrazione", "   Inserire qui la detrazione ICI totale", true},
        {"text", "Percentuale di possesso", "Percentuale di possesso senza il segno %", true},
        {"text", "Mesi di possesso", "   inserire qui il numero dei mesi di possesso", true},
        {"text", "Prospetto di pagamento", "", false},  // the report area: read-only
        {"push button", "Esegui", "   Cliccare qui per eseguire il conteggio", false},
        {"push button", "Stampa", "   Invia la scheda alla stampante", false},
        {"push button", "Reset", "   Azzera l'applicazione", false},
        {"push button", "Chiudi", "   Chiude e termina il programma", false},
        {"push button", "Inform.", " Licenza e informazioni sull'uso", false},
        {"status bar", "Suggerimento", "", false},
        {"status bar", "Data e ora", "", false},
    };
    for (const Node &c : controls) {
        int found = 0;
        for (const Node &n : tree) {
            found += n.role == c.role && n.name == c.name && n.description == c.description &&
                             n.editable == c.editable
                         ? 1
                         : 0;
        }
        EXPECT_EQ(found, 1) << c.role << " [" << c.name << "]";
    }

    // Each status bar's text is there as its one child: the hint (whatever is under the pointer
    // now) and the clock.
    EXPECT_EQ(BarTexts(tree, "Suggerimento").size(), 1u);
    const std::vector<std::string> clockText = BarTexts(tree, "Data e ora");
    ASSERT_EQ(clockText.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        clockText[0], std::regex(" Sono le  [0-2][0-9]:[0-5][0-9]:[0-6][0-9]   di  [^ ]+ "
                                 "[0-3][0-9]/[^/]+/[0-9]{4}")))
        << clockText[0];

    // Nothing on the window, nor in its panel, is left without a name.
    for (const Node &n : tree) {
        const bool onTheWindow = n.parent == 1 || (n.parent > 1 && tree[n.parent].role == "panel" &&
                                                   tree[n.parent].parent == 1);
        if (onTheWindow) {
            EXPECT_NE(n.name, "") << "a " << n.role << " without a name";
        }
    }
    EXPECT_EQ(std::count_if(tree.begin(), tree.end(), [](const Node &n) { return n.parent == 1; }),
              std::ptrdiff_t(std::size(controls)) - 7)  // the panel's seven captions are its own
        << "controls on the window";
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<Ref>();
    qDBusRegisterMetaType<QList<Ref>>();
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_atspi_test [EMULATOR...] PROGRAM\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        command.append(QString::fromLocal8Bit(argv[i]));
    }
    return RUN_ALL_TESTS();
}
