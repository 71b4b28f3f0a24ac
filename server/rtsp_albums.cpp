/*
 * Serves every .mp3 under a folder, plus a set of generated test channels, as RTSP streams on
 * loopback. start builds one media factory per stream, attaches the server to a main context of
 * its own and runs that context's loop on a separate thread. stop joins that thread before freeing
 * anything; the destructor and a failed start both go through it.
 */
#include "rtsp_albums.h"

#include "engine_standin.h"

#include <filesystem>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Players show an RTSP stream's session name as its title: each song's is its own title, not
// the library's "Session streamed with GStreamer".
GstSDPMessage *(*libraryCreateSdp)(GstRTSPClient *, GstRTSPMedia *) = nullptr;

// Takes the SDP the library would have made and only renames its session. A media without the
// "title" data, such as a live channel, keeps the library's name.
GstSDPMessage *createTitledSdp(GstRTSPClient *client, GstRTSPMedia *media) {
    GstSDPMessage *sdp = libraryCreateSdp(client, media);
    const auto *title = static_cast<const char *>(g_object_get_data(G_OBJECT(media), "title"));
    if (sdp && title)
        gst_sdp_message_set_session_name(sdp, title);
    return sdp;
}

void titleSessions() {
    // The class reference is never released, so the replaced method stays in place. The null test
    // keeps a second start from saving createTitledSdp as the library's method and calling itself.
    auto *klass = static_cast<GstRTSPClientClass *>(g_type_class_ref(GST_TYPE_RTSP_CLIENT));
    if (!libraryCreateSdp) {
        libraryCreateSdp = klass->create_sdp;
        klass->create_sdp = createTitledSdp;
    }
}

// Runs for each media the factory makes. The media gets its own copy of the title, freed with it,
// because the string given at connect time belongs to the signal handler.
void nameMedia(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer title) {
    g_object_set_data_full(G_OBJECT(media), "title", g_strdup(static_cast<const char *>(title)),
                           g_free);
}

// A file name inside a launch line, quoted for the pipeline parser.
std::string quoted(const std::string &path) {
    // A backslash or double quote is escaped, so a path such as a"b becomes "a\"b" and cannot end
    // the location early.
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}
} // namespace

struct RtspAlbums::Impl {
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GstRTSPServer *server = nullptr;
    guint source = 0;
    std::thread thread;
    int port = 0;
};

RtspAlbums::RtspAlbums() : d(std::make_unique<Impl>()) {}

RtspAlbums::~RtspAlbums() {
    stop();
}

std::string RtspAlbums::MountPath(const std::string &relativePath) {
    return "/realmusicll/" + EngineStandIn::PercentEncoded(relativePath, "/-_.~");
}

std::string RtspAlbums::LiveLaunch(int n) {
    static const char *const patterns[] = {"ball",     "smpte",  "snow",  "circular",  "bar",
                                           "pinwheel", "spokes", "gamut", "zone-plate"};
    // n counts from 1. Channel 1 gets "ball" and a 340 Hz tone; channel 10 wraps to "ball" again
    // with 700 Hz.
    const std::string pattern = patterns[(n - 1) % (sizeof patterns / sizeof *patterns)];
    const std::string freq = std::to_string(300 + 40 * n);
    return "( videotestsrc is-live=true pattern=" + pattern +
           " ! video/x-raw,width=640,height=360,framerate=25/1"
           " ! clockoverlay halignment=right valignment=bottom font-desc=\"Sans 28\""
           " time-format=\"%H:%M:%S\" ! videoconvert"
           " ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 bitrate=600"
           " ! rtph264pay name=pay0 pt=96"
           " audiotestsrc is-live=true volume=0.2 freq=" +
           freq +
           " ! audioconvert ! audioresample ! audio/x-raw,rate=8000,channels=1 ! mulawenc"
           " ! rtppcmupay name=pay1 )";
}

bool RtspAlbums::start(const std::string &folder, int port) {
    gst_init(nullptr, nullptr);
    titleSessions();
    d->context = g_main_context_new();
    d->loop = g_main_loop_new(d->context, FALSE);
    d->server = gst_rtsp_server_new();
    // Only the loopback address is bound. With port 0 the system picks a port, and port() reports
    // the one actually bound.
    gst_rtsp_server_set_address(d->server, "127.0.0.1");
    gst_rtsp_server_set_service(d->server, std::to_string(port).c_str());
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(d->server);
    std::error_code error;
    // An error during the walk ends it quietly; the files mounted so far are still served.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".mp3")
            continue;
        GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
        const std::string launch = "( filesrc location=" + quoted(it->path().string()) +
                                   " ! mpegaudioparse ! rtpmpapay name=pay0 pt=14 )";
        gst_rtsp_media_factory_set_launch(factory, launch.c_str());
        // The closure frees this copy of the title when the handler is disconnected.
        g_signal_connect_data(
            factory, "media-configure", G_CALLBACK(nameMedia),
            g_strdup(it->path().stem().string().c_str()),
            [](gpointer title, GClosure *) { g_free(title); }, GConnectFlags(0));
        // The mount path is the file's path relative to folder, with forward slashes, so a song
        // keeps its address as long as it stays in the same place under folder.
        gst_rtsp_mount_points_add_factory(
            mounts, MountPath(fs::relative(it->path(), folder).generic_string()).c_str(), factory);
    }
    // One stream per channel, shared by everyone watching it, as on the air.
    for (int n = 1; n <= LiveChannels; ++n) {
        GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
        gst_rtsp_media_factory_set_launch(factory, LiveLaunch(n).c_str());
        gst_rtsp_media_factory_set_shared(factory, TRUE);
        gst_rtsp_mount_points_add_factory(mounts, ("/live/channel" + std::to_string(n)).c_str(),
                                          factory);
    }
    g_object_unref(mounts);
    d->source = gst_rtsp_server_attach(d->server, d->context);
    // Attaching fails when the socket cannot be bound, for instance when the port is taken. stop
    // then frees what was made; there is no thread yet to join.
    if (d->source == 0) {
        stop();
        return false;
    }
    d->port = gst_rtsp_server_get_bound_port(d->server);
    // The lambda holds the loop pointer, not d, and runs until stop quits the loop.
    d->thread = std::thread([loop = d->loop] { g_main_loop_run(loop); });
    return true;
}

void RtspAlbums::stop() {
    if (d->loop && d->thread.joinable()) {
        g_main_loop_quit(d->loop);
        d->thread.join();
    }
    if (d->source) {
        if (GSource *source = g_main_context_find_source_by_id(d->context, d->source))
            g_source_destroy(source);
        d->source = 0;
    }
    if (d->server)
        g_object_unref(d->server);
    if (d->loop)
        g_main_loop_unref(d->loop);
    if (d->context)
        g_main_context_unref(d->context);
    d->server = nullptr;
    d->loop = nullptr;
    d->context = nullptr;
    // With every field reset, a second stop, as when the destructor follows an explicit one, does
    // nothing.
    d->port = 0;
}

int RtspAlbums::port() const {
    return d->port;
}
