/*
 * Carries out the spooler calls over libcups. OpenPrinterA connects, checks that the queue exists
 * and files a SpoolPrinter under a fresh handle in a process-wide map guarded by registryLock.
 * Every other call looks the handle up and then works under the printer's own lock.
 * StartDocPrinterA only checks that the queue accepts jobs and marks a document open. The first
 * non-empty WritePrinter creates the CUPS job and starts its raw document, later writes stream
 * into it, and EndDocPrinter finishes it. A failed request marks the connection broken, so
 * EnsureConnected reconnects before the next request and first cancels any job left half-sent.
 * EnumPrintersA uses a short connection of its own.
 */
#include "winapi_spooler.h"

#include <cups/cups.h>
#include <strings.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace winapi {
namespace {

// How long libcups may take to reach the server.
constexpr int kConnectTimeoutMs = 30000;

// One opened printer, shared by the registry and by every call in flight. The fields after lock
// are changed only while lock is held, or before the printer is registered.
struct SpoolPrinter {
    std::mutex lock;  // one request at a time on the connection
    http_t* http = nullptr;
    std::string name;
    bool broken = false;  // the connection failed: reconnect before the next request
    // Jobs left with part of their document when the server could not be told to cancel
    // them; cancelled as soon as it answers again.
    std::vector<int> orphanJobs;
    // The open document.
    bool docOpen = false;
    // Set when the job could not be created or a write failed; every later write then fails with
    // ERROR_PRINT_CANCELLED until the document ends.
    bool docFailed = false;
    // 0 while the open document has no job yet; StartJob sets it at the first non-empty write, and
    // a cancel or the end of the document clears it.
    int jobId = 0;
    std::string title;
    // The number StartDocPrinterA hands out; it skips 0 when it wraps, because 0 means failure
    // there.
    DWORD docNumber = 0;

    // Runs when the last shared_ptr goes, which may be after ClosePrinter if another thread still
    // holds the printer.
    ~SpoolPrinter() {
        if (http) httpClose(http);
    }
};

std::mutex registryLock;
// Handles start at 1 and are only taken, under registryLock, by incrementing nextHandle, so
// kInvalidPrinterHandle (-1) and a closed handle never match an entry.
std::map<PrinterHandle, std::shared_ptr<SpoolPrinter>> registry;
PrinterHandle nextHandle = 1;

// Returns a shared copy, so the printer stays alive for the caller even if ClosePrinter erases it
// meanwhile; null for any unknown handle.
std::shared_ptr<SpoolPrinter> Find(PrinterHandle handle) {
    std::lock_guard<std::mutex> guard(registryLock);
    auto it = registry.find(handle);
    if (it == registry.end()) return nullptr;
    return it->second;
}

// CUPS refuses these in queue names; letting them through would also change the request's
// resource path.
bool ValidQueueName(const char* name) {
    std::size_t len = std::strlen(name);
    // Only 1 to 127 bytes are accepted.
    if (len == 0 || len > 127) return false;
    for (const char* p = name; *p; ++p) {
        // The cast makes bytes of 0x80 and above positive, so they pass, while space and every
        // control byte fail; for example "Office Laser" and "lab/1" are both refused.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 0x7F || c == '/' || c == '\\' || c == '#' || c == '?' || c == '\'' ||
            c == '"')
            return false;
    }
    return true;
}

// Null when no server answers within kConnectTimeoutMs; the connection is blocking.
http_t* Connect() {
    // The server as CUPS_SERVER and client.conf name it now, not as this thread first saw it.
    cupsSetServer(nullptr);
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        kConnectTimeoutMs, nullptr);
}

// Returns true at once when the connection is not marked broken, without probing it. Otherwise it
// reconnects and cancels every orphan job. A job the server could not handle stays queued and
// marks the connection broken again, so false comes back and the next call retries.
bool EnsureConnected(SpoolPrinter& p) {
    if (!p.broken) return true;
    if (httpReconnect2(p.http, kConnectTimeoutMs, nullptr) != 0) return false;
    p.broken = false;
    std::vector<int> orphans;
    // Moving the list aside first means jobs pushed back in the loop are not revisited in the same
    // pass.
    orphans.swap(p.orphanJobs);
    for (int job : orphans) {
        ipp_status_t status = cupsCancelJob2(p.http, p.name.c_str(), job, 0);
        // A job the server no longer has (or has already ended) needs nothing more.
        if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
            p.orphanJobs.push_back(job);
            p.broken = true;
        }
    }
    return !p.broken;
}

// Get-Printer-Attributes on the queue; null when the server does not answer or does not
// know the queue.
ipp_t* GetPrinterAttributes(http_t* http, const char* name, const char* attribute) {
    // Statuses above successful-ok-events-complete are errors, and the caller sees them as null,
    // the same as no answer. cupsDoRequest frees the request in every case.
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 attribute);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response && ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        response = nullptr;
    }
    return response;
}

// Removes a job whose document could not be sent whole, so that it never prints in part.
void CancelBrokenJob(SpoolPrinter& p) {
    // A document that never got a job (no bytes written) has nothing to cancel.
    if (p.jobId == 0) return;
    // After a failed transfer mid-document the connection's state is unknown, so the job is queued
    // as an orphan and the connection is marked broken to force a reconnect before the cancel.
    p.orphanJobs.push_back(p.jobId);
    p.jobId = 0;
    p.broken = true;
    EnsureConnected(p);  // reconnects and cancels it, or keeps it for the next time
}

// Called with the printer's lock held. The document is closed whatever happens: 0 for a document
// that had already failed, or whose finish the server rejected; 1 otherwise, including a document
// with no job at all.
BOOL EndDocument(SpoolPrinter& p) {
    if (!p.docOpen) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return 0;
    }
    p.docOpen = false;
    BOOL ok = 1;
    if (p.docFailed) {
        ok = 0;
        SetLastError(ERROR_PRINT_CANCELLED);
    } else if (p.jobId != 0) {
        if (cupsFinishDocument(p.http, p.name.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            // The end of the document may not have arrived.
            CancelBrokenJob(p);
            ok = 0;
            SetLastError(ERROR_WRITE_FAULT);
        }
    }
    // Cleared here so the next StartDocPrinterA starts from a clean state even after a failure.
    p.jobId = 0;
    p.docFailed = false;
    return ok;
}

// Creates the document's job and starts its raw document.
bool StartJob(SpoolPrinter& p) {
    // Called under the printer's lock at the first non-empty write; cupsCreateJob gives 0 on
    // failure.
    if (!EnsureConnected(p)) return false;
    p.jobId = cupsCreateJob(p.http, p.name.c_str(), p.title.c_str(), 0, nullptr);
    if (p.jobId == 0) {
        p.broken = true;  // a fresh connection costs little, a dead one every later job
        return false;
    }
    // The final argument marks this as the job's last and only document; only HTTP_STATUS_CONTINUE
    // means the server is waiting for the bytes, and any other answer leaves an empty job that is
    // cancelled.
    if (cupsStartDocument(p.http, p.name.c_str(), p.jobId, p.title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        CancelBrokenJob(p);
        return false;
    }
    return true;
}

}  // namespace

// Checks run in order of cost: arguments, then the name, then the connection, then the queue. On
// an early return the SpoolPrinter is dropped, and its destructor closes any connection it made.
BOOL OpenPrinterA(const char* printerName, PrinterHandle* handle, const void* defaults) {
    if (!printerName || !handle || defaults) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!ValidQueueName(printerName)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return 0;
    }
    auto printer = std::make_shared<SpoolPrinter>();
    printer->name = printerName;
    printer->http = Connect();
    if (!printer->http) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return 0;
    }
    // A server that does not answer here is also reported as ERROR_INVALID_PRINTER_NAME.
    ipp_t* attributes = GetPrinterAttributes(printer->http, printerName, "printer-name");
    if (!attributes) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return 0;
    }
    ippDelete(attributes);
    // The handle is only taken and published once every check has passed.
    std::lock_guard<std::mutex> guard(registryLock);
    PrinterHandle id = nextHandle++;
    registry.emplace(id, std::move(printer));
    *handle = id;
    return 1;
}

// Handle, level and docInfo are checked before the lock is taken; a second StartDocPrinterA while
// a document is open fails without touching it.
DWORD StartDocPrinterA(PrinterHandle printer, DWORD level, const DOC_INFO_1A* docInfo) {
    std::shared_ptr<SpoolPrinter> p = Find(printer);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    if (!docInfo || docInfo->pOutputFile) {
        SetLastError(docInfo ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (docInfo->pDatatype && strcasecmp(docInfo->pDatatype, "RAW") != 0) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
    }
    std::lock_guard<std::mutex> guard(p->lock);
    if (p->docOpen) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    // The job itself comes later, but a queue that takes no jobs refuses the document now.
    if (!EnsureConnected(*p)) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return 0;
    }
    ipp_t* attributes = GetPrinterAttributes(p->http, p->name.c_str(), "printer-is-accepting-jobs");
    if (!attributes) {
        // A null answer may come from a dead connection, so the next request reconnects first.
        p->broken = true;
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    ipp_attribute_t* accepting =
        ippFindAttribute(attributes, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // A queue that does not report the attribute counts as not accepting.
    bool accepts = accepting && ippGetBoolean(accepting, 0);
    ippDelete(attributes);
    if (!accepts) {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    // No job is created yet; the first non-empty WritePrinter creates it.
    p->docOpen = true;
    p->docFailed = false;
    p->jobId = 0;
    p->title = docInfo->pDocName ? docInfo->pDocName : "Untitled";
    // For example, after 0xFFFFFFFF the increment gives 0, which becomes 1.
    if (++p->docNumber == 0) p->docNumber = 1;
    return p->docNumber;
}

BOOL WritePrinter(PrinterHandle printer, const void* buf, DWORD len, DWORD* written) {
    // Zeroed first, so every failure reports 0 bytes.
    if (written) *written = 0;
    std::shared_ptr<SpoolPrinter> p = Find(printer);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!written || (!buf && len > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> guard(p->lock);
    if (!p->docOpen) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return 0;
    }
    if (p->docFailed) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return 0;
    }
    // A zero-length write succeeds without creating a job, so a document that only ever gets such
    // writes ends with no job.
    if (len == 0) return 1;
    // Only the first non-empty write creates the job; StartJob has already marked the connection
    // broken or cancelled the job. docFailed makes every later write fail, so the document cannot
    // resume with bytes missing.
    if (p->jobId == 0 && !StartJob(*p)) {
        p->docFailed = true;
        SetLastError(ERROR_WRITE_FAULT);
        return 0;
    }
    // The whole buffer goes as one piece of the open request; any answer but HTTP_STATUS_CONTINUE
    // cancels the job.
    if (cupsWriteRequestData(p->http, static_cast<const char*>(buf), len) != HTTP_STATUS_CONTINUE) {
        CancelBrokenJob(*p);
        p->docFailed = true;
        SetLastError(ERROR_WRITE_FAULT);
        return 0;
    }
    *written = len;
    return 1;
}

BOOL ReadPrinter(PrinterHandle printer, void* buf, DWORD len, DWORD* read) {
    (void)buf;
    (void)len;
    if (read) *read = 0;
    // The handle's validity chooses the error code; a valid handle still fails.
    SetLastError(Find(printer) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return 0;
}

// Locks the printer so the end cannot interleave with a write on another thread.
BOOL EndDocPrinter(PrinterHandle printer) {
    std::shared_ptr<SpoolPrinter> p = Find(printer);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> guard(p->lock);
    return EndDocument(*p);
}

// The entry leaves the registry before the printer's lock is taken, so no new call can find the
// handle. A call already holding the printer finishes first, and the two locks are never held
// together.
BOOL ClosePrinter(PrinterHandle printer) {
    std::shared_ptr<SpoolPrinter> p;
    {
        std::lock_guard<std::mutex> guard(registryLock);
        auto it = registry.find(printer);
        if (it == registry.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        p = std::move(it->second);
        registry.erase(it);
    }
    std::lock_guard<std::mutex> guard(p->lock);
    // The result of ending is dropped: closing succeeds even when the document failed.
    if (p->docOpen) EndDocument(*p);
    // The connection closes with the last reference (a call on another thread may still
    // hold one).
    return 1;
}

BOOL EnumPrintersA(DWORD flags, const char* name, DWORD level, unsigned char* buf, DWORD size,
                   DWORD* needed, DWORD* returned) {
    (void)name;
    // The out-values are zeroed only once both pointers are known to be valid, and before the
    // level check.
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *needed = 0;
    *returned = 0;
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    // Flags without PRINTER_ENUM_LOCAL succeed with an empty list.
    if ((flags & PRINTER_ENUM_LOCAL) == 0) return 1;

    struct Entry {
        std::string name, comment, location;
    };
    std::vector<Entry> entries;
    {
        // A connection of its own, closed right after the single request, so no opened printer's
        // connection is involved.
        http_t* http = Connect();
        if (!http) {
            SetLastError(RPC_S_SERVER_UNAVAILABLE);
            return 0;
        }
        // CUPS-Get-Printers, asking only for the three attributes kept in Entry.
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        static const char* const kAttributes[] = {"printer-name", "printer-info",
                                                  "printer-location"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3,
                      nullptr, kAttributes);
        ipp_t* response = cupsDoRequest(http, request, "/");
        httpClose(http);
        if (!response) {
            SetLastError(RPC_S_SERVER_UNAVAILABLE);
            return 0;
        }
        // An empty list is an answer too (CUPS calls it not-found).
        if (ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE &&
            ippGetStatusCode(response) != IPP_STATUS_ERROR_NOT_FOUND) {
            ippDelete(response);
            SetLastError(RPC_S_SERVER_UNAVAILABLE);
            return 0;
        }
        // One group of printer attributes per queue, in the server's order.
        Entry current;
        bool inPrinter = false;
        for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
            const char* attrName = ippGetName(a);
            // A nameless attribute separates two queues.
            if (!attrName) {  // a separator between two queues
                // A group without a printer-name is dropped.
                if (inPrinter && !current.name.empty()) entries.push_back(current);
                current = Entry();
                inPrinter = false;
                continue;
            }
            // Attributes outside the printer group, such as the operation group, are skipped.
            if (ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
            inPrinter = true;
            // Only the first value of each attribute is kept.
            const char* value = ippGetString(a, 0, nullptr);
            if (!value) continue;
            if (std::strcmp(attrName, "printer-name") == 0) {
                current.name = value;
            } else if (std::strcmp(attrName, "printer-info") == 0) {
                current.comment = value;
            } else if (std::strcmp(attrName, "printer-location") == 0) {
                current.location = value;
            }
        }
        if (inPrinter && !current.name.empty()) entries.push_back(current);
        ippDelete(response);
    }

    // Records first, then three NUL-terminated strings per queue. For example, one queue "lab"
    // with an empty comment and location "room 2" needs sizeof(PRINTER_INFO_2A) + 4 + 1 + 7 bytes,
    // which is 44 where the record is 32 bytes.
    std::size_t total = entries.size() * sizeof(PRINTER_INFO_2A);
    for (const Entry& e : entries)
        total += e.name.size() + e.comment.size() + e.location.size() + 3;
    // *needed is a DWORD, so a larger total cannot be reported.
    if (total > 0xFFFFFFFFu) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    *needed = static_cast<DWORD>(total);
    // An empty list succeeds even with a null buffer.
    if (entries.empty()) return 1;
    if (!buf || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    auto* records = reinterpret_cast<PRINTER_INFO_2A*>(buf);
    // The strings start right after the last record, and the records point into the caller's
    // buffer, so they stay valid only as long as that buffer.
    char* strings = reinterpret_cast<char*>(buf + entries.size() * sizeof(PRINTER_INFO_2A));
    auto put = [&strings](const std::string& s) {
        char* start = strings;
        std::memcpy(strings, s.c_str(), s.size() + 1);
        strings += s.size() + 1;
        return start;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        records[i].pServerName = nullptr;
        records[i].pPrinterName = put(entries[i].name);
        records[i].pComment = put(entries[i].comment);
        records[i].pLocation = put(entries[i].location);
    }
    *returned = static_cast<DWORD>(entries.size());
    return 1;
}

}  // namespace winapi
