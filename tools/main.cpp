// dtg-demo-gen OUT [--seed N] [--locations N] [--force]: writes a sample installation folder
// (OUT/quilm_sqlite_db with QUILM_DTG.DB and KSV_DTG.DB) and prints the rows of every table.
// Exit status 0 on success, 1 for a refused folder, 2 for a database failure; malformed options
// end with the command-line parser's own status.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "DemoData.h"
#include "db/Database.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes a sample installation folder with a DTG and a KSV database.",
                 "dtg-demo-gen"};
    std::string out;
    dtg::DemoOptions options;
    app.add_option("OUT", out, "installation folder to write (its quilm_sqlite_db folder)")
        ->required();
    app.add_option("--seed", options.seed, "seed of the generated data")->capture_default_str();
    app.add_option("--locations", options.locations, "rows of the DTG location log")
        ->capture_default_str()
        ->check(CLI::Range(0, 100'000'000));
    app.add_flag("--force", options.force, "replace the databases of an existing folder");
    CLI11_PARSE(app, argc, argv);

    try {
        const dtg::DemoResult result = dtg::writeDemoFolder(out, options);
        std::printf("%s\n%s\n", result.dtgFile.string().c_str(), result.ksvFile.string().c_str());
        std::printf("%-22s %12s %12s\n", "table", "QUILM_DTG.DB", "KSV_DTG.DB");
        for (const dtg::DemoTableCount& count : result.tables) {
            std::printf("%-22s %12lld %12lld\n", count.table.c_str(),
                        static_cast<long long>(count.dtgRows),
                        static_cast<long long>(count.ksvRows));
        }
        return 0;
    } catch (const dtg::DemoError& e) {
        std::cerr << "dtg-demo-gen: " << e.what() << '\n';
        return 1;
    } catch (const dtg::SqliteException& e) {
        std::cerr << "dtg-demo-gen: "
                  << (e.errorMessage() != nullptr ? e.errorMessage() : "database failure") << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "dtg-demo-gen: " << e.what() << '\n';
        return 2;
    }
}
