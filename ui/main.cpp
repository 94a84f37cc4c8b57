// Tributello: the ICI calculator's window program.
#include "Unit1.h"
#include "application.h"

int main(int argc, char **argv) {
    tributello::platform::Application application(argc, argv);
    application.SetTitle(QStringLiteral("Tributello_v5"));
    application.CreateForm(tributello::Form1);
    return application.Run();
}
