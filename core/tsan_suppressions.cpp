// What ThreadSanitizer is not to report, compiled into every program of a
// ThreadSanitizer build (see the top CMakeLists.txt): the map tools and the
// recorder as well as the program and the tests.
//
// Qt's libraries and GLib (Qt's event loop) are not built for the thread
// checker: their own locking is invisible to it, so the allocations and
// copies they make on their pooled threads are taken as they are. Only calls
// made from inside those libraries are passed over; the program's code stays
// fully checked. GDAL (the map maker's only) is not built for the checker
// either: its registration takes its own mutexes in both orders on the one
// thread the maker runs, which the checker reads as a possible deadlock.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "called_from_lib:libQt6Widgets.so\n"
           "called_from_lib:libQt6Network.so\n"
           "called_from_lib:libQt6Multimedia.so\n"
           "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgdal.so\n"
           "deadlock:libgdal.so\n";
}
