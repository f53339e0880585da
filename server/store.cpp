// Choosing the store from the --db address.
#include "store.h"

namespace rankd {

std::unique_ptr<RunStore> OpenStore(const std::string& url)
{
    // A prefix test: "sqlite:rankd.db" drops the seven characters of "sqlite:" and opens
    // "rankd.db"; anything but a PostgreSQL address is refused.
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty())
            throw StoreError("sqlite: needs a file name (sqlite:rankd.db)");
        return OpenSqliteStore(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return OpenPostgresStore(url);
    throw StoreError("--db takes sqlite:PATH or postgresql://...");
}

} // namespace rankd
