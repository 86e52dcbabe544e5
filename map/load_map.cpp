/*
 * Takes a chosen path through three steps, reading, decoding the picture and applying, and turns a
 * failure in one of them into a message box and a Refused outcome. Their order matters:
 * ApplyMapFile needs the decoded picture's size, and the window's bitmap is replaced only once it
 * has reported Loaded.
 */
#include "map/load_map.h"

#include "core/captions.h"
#include "map/map_file.h"
#include "map/map_limits.h"

namespace {

MapLoadOutcome Refuse(const MapLoadContext& c, MapFileResult result) {
    const MapFileMessage m = MessageFor(result);
    MessageBox(c.window, m.text, m.caption);
    return MapLoadOutcome::Refused;
}

}  // namespace

MapLoadOutcome LoadMapFile(const MapLoadContext& c) {
    if (c.georef->mapLoaded) MessageBox(c.window, kMapReplaceNotice, kCaptionNotice);
    std::string path;
    if (!GetOpenFileName(c.window, {kMapFilterName, kMapFilterPattern, kMapDefaultExtension}, path))
        return MapLoadOutcome::Cancelled;
    return LoadMapFromPath(c, path);
}

MapLoadOutcome LoadMapFromPath(const MapLoadContext& c, const std::string& path) {
    MapFileBytes bytes;
    const MapFileResult read = ReadMapFile(path, c.trailsIncluded, bytes);
    if (read != MapFileResult::Loaded) return Refuse(c, read);
    const MapFile file = bytes.Parts();

    // Decoded from the map file as it is read: no temporary file, and the
    // picture's bytes are never held whole beside the decoded picture.
    Bitmap picture = DecodeBitmap(bytes.picture, kMaxMapPixels);
    if (!picture) return Refuse(c, MapFileResult::ReadError);
    const Size size = BitmapSize(picture);

    // Taken before ApplyMapFile, which is handed the same georef; afterwards mapLoaded might no
    // longer tell a first map from a replacement.
    const bool first = !c.georef->mapLoaded;
    const MapFileResult applied =
        ApplyMapFile(file, size.cx, size.cy, c.trailsIncluded, *c.hike, *c.georef, *c.view);
    if (applied != MapFileResult::Loaded) return Refuse(c, applied);
    *c.bitmap = std::move(picture);
    // The callbacks come after the bitmap is in place, and published last. An empty std::function
    // throws when called, hence the tests.
    if (first && c.firstMapLoaded) c.firstMapLoaded();

    if (c.replaced) c.replaced();
    if (c.published) c.published();
    InvalidateRect(c.window, true);
    return MapLoadOutcome::Loaded;
}
