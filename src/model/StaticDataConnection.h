#pragma once
// The connection the static-data classes use when none is given: the application's, or a
// closed one (every lookup then gives its not-found value) when there is no application.

namespace tv::db { class Connection; }

namespace tv::model {
tv::db::Connection& AppConnection();
}
