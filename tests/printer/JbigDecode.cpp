/*
 * Checks encoded bi-level image bytes by writing them to a temporary file, running jbgtopbm85 on
 * it through the shell, and reading the PBM file it writes back into a DecodedBitmap. TempPath
 * supplies both file names, and SkipSpace steps over white space and comments between the header
 * fields. Both files are removed before returning, and any failure leaves ok false with a message
 * in error.
 */
#include "JbigDecode.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tessuro::test {

namespace {

// mkstemp reserves a unique name, and the file is then closed and removed so only the name
// remains. Adding the suffix gives a path that was never created. An empty result means mkstemp
// failed.
std::string TempPath(const char* suffix) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/tessuro-jbig-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return std::string();
    close(fd);
    std::string path(buf.data());
    std::remove(path.c_str());
    return path + suffix;
}

// Skips white space and comments of a PBM header.
void SkipSpace(std::istream& in) {
    for (;;) {
        int c = in.peek();
        if (c == '#') {
            std::string line;
            std::getline(in, line);
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            in.get();
        } else {
            return;
        }
    }
}

}  // namespace

DecodedBitmap DecodeJbig(const std::uint8_t* bie, std::size_t length) {
    DecodedBitmap result;
    std::string in = TempPath(".jbg");
    std::string out = TempPath(".pbm");
    if (in.empty() || out.empty()) {
        result.error = "no temporary file";
        return result;
    }
    {
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bie), static_cast<std::streamsize>(length));
    }
    // Both paths are single-quoted for the shell, and stderr is merged into the captured output so
    // a failure message carries the decoder's own text.
    std::string cmd = "jbgtopbm85 '" + in + "' '" + out + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string messages;
    if (p) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            messages += buf;
        int status = pclose(p);
        if (status != 0) result.error = "jbgtopbm85 failed: " + messages;
    } else {
        result.error = "cannot run jbgtopbm85";
    }
    std::remove(in.c_str());
    if (result.error.empty()) {
        std::ifstream f(out, std::ios::binary);
        std::string magic;
        f >> magic;
        SkipSpace(f);
        f >> result.width;
        SkipSpace(f);
        f >> result.height;
        f.get();  // the single white-space byte before the raster
        if (magic != "P4" || !f) {
            result.error = "not a PBM file";
        } else {
            result.rows.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            // P4 rows are padded to whole bytes: a width of 10 needs (10 + 7) / 8 = 2 bytes per
            // row, so a 10 by 3 image expects 6 bytes.
            std::size_t expected = static_cast<std::size_t>((result.width + 7) / 8) *
                                   static_cast<std::size_t>(result.height);
            if (result.rows.size() != expected)
                result.error = "raster of " + std::to_string(result.rows.size()) + " bytes";
            else
                result.ok = true;
        }
    }
    std::remove(out.c_str());
    return result;
}

}  // namespace tessuro::test
