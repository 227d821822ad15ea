// libFuzzer target: the input bytes are a ".sql" file, scanned, parsed and
// translated into rules by the SQL front-end as under "-FS". Every input
// starts from an empty program; an input that ends the process by design (a
// translation error such as an unknown relation) is passed over
// (deliberate_end.h).
//
// Run by `make test-fuzz` like the rule-language target, with the seeds in
// seeds/sql and the dictionary sql.dict.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/settings.h"
#include "deliberate_end.h"
#include "frontends/sql/sql_reader.h"
#include "frontends/sql/sql_scanner.h"
#include "frontends/sql/translation.h"
#include "input/parse_state.h"
#include "program_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto reset = [] {
        quarn::test_support::resetProgram();
        quarn::FRONTEND = quarn::FRONTEND_SQL;
    };
    auto parse = [&text] {
        quarn::InternalParse = false;
        quarn::CurrentFileName = "fuzz.sql";
        quarn::LineNumber = 1;
        std::istringstream stream(text);
        quarn::parseSQLStream(stream);
    };
    auto cleanUp = [] {
        quarn::stopSqlScanning();
        quarn::endSqlParse();
    };
    quarn::fuzz::parseGuarded(reset, parse, cleanUp);
    return 0;
}
