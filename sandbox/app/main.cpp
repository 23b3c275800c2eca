// plix-sandbox: plays scenes with the spark effect module as the host would.
#include "app/sandbox_cli.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

bool commandFinished = false;

// The program itself never calls exit(): it returns from main. An exit()
// from elsewhere (a module's code, while it loads or in a call) would end the
// command half done with the module's status, 0 included: report it as the
// failure it is.
void refuseForeignExit() {
    if (commandFinished) return;
    std::fputs("plix-sandbox: the program was ended by a call to exit() from the module (while it loaded, or in a "
               "call into it): the command did not finish\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char **argv) {
#ifdef SIGXFSZ
    // Past a file size limit (ulimit -f) a write then fails as on a full
    // disk, and the command says so and cleans up, instead of being killed.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    std::atexit(refuseForeignExit);
    const int result = plix::sandbox::runSandbox(argc, argv);
    commandFinished = true;
    return result;
}
