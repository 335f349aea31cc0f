// The print server through libcups: the default destination of the server the environment
// names (CUPS_SERVER, the user's and the system's client settings).
#include <cups/cups.h>
#include <cups/pwg.h>

#include <cmath>
#include <filesystem>

#include "engine/render/print_server.h"

namespace engine::render {

namespace {

// The server as the user would name it: a socket path, or host:port.
std::string ServerName() {
  const char* s = cupsServer();
  std::string name = s ? s : "";
  if (!name.empty() && name[0] != '/') name += ":" + std::to_string(ippPort());
  return name;
}

// Why CUPS could not give a default destination, as the user should read it.
std::string NoDestinationReason() {
  ipp_status_t status = cupsLastError();
  std::string detail = cupsLastErrorString() ? cupsLastErrorString() : "";
  // libcups reports an unreachable server much like an empty one; a connection tells them apart.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (http == nullptr) {
    std::string server = ServerName();
    std::error_code ec;
    if (!server.empty() && server[0] == '/' && !std::filesystem::exists(server, ec))
      return "cannot reach the print server " + server + ": no such socket";
    return "cannot reach the print server " + server;
  }
  httpClose(http);
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
    return "cannot reach the print server " + ServerName() + (detail.empty() ? "" : ": " + detail);
  if (status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_OK)
    return "no default printer is set up on the print server " + ServerName();
  return "cannot find the default printer on " + ServerName() + (detail.empty() ? "" : ": " + detail);
}

// A plain print: the queue's own settings, all pages, one copy, on `paper` when the queue
// knows that size. The caller frees the options (cupsFreeOptions).
int JobOptions(const cups_dest_t& dest, Paper paper, cups_option_t** options) {
  int num_options = 0;
  for (int i = 0; i < dest.num_options; ++i)
    num_options = cupsAddOption(dest.options[i].name, dest.options[i].value, num_options, options);
  num_options = cupsAddOption("copies", "1", num_options, options);
  num_options = cupsRemoveOption("page-ranges", num_options, options);
  if (paper.width_pt > 0 && paper.height_pt > 0) {
    // PWG sizes are in hundredths of millimetres.
    int w = static_cast<int>(std::lround(paper.width_pt * 2540.0 / 72.0));
    int h = static_cast<int>(std::lround(paper.height_pt * 2540.0 / 72.0));
    if (pwg_media_t* media = pwgMediaForSize(w, h); media && media->pwg)
      num_options = cupsAddOption("media", media->pwg, num_options, options);
  }
  return num_options;
}

std::string LastError() { return cupsLastErrorString() ? cupsLastErrorString() : "unknown error"; }

class CupsServer : public PrintServer {
 public:
  ~CupsServer() override {
    if (dest_) cupsFreeDests(1, dest_);
  }

  bool FindDestination(std::string& name, std::string& why) override {
    if (!dest_) dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest_) {
      why = NoDestinationReason();
      return false;
    }
    name = dest_->name;
    return true;
  }

  int PrintFile(const std::string& path, const std::string& title, Paper paper, std::string& why) override {
    cups_option_t* options = nullptr;
    int num_options = JobOptions(*dest_, paper, &options);
    int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest_->name, path.c_str(), title.c_str(), num_options, options);
    cupsFreeOptions(num_options, options);
    if (job == 0) why = LastError();
    return job;
  }

  int StartJob(const std::string& title, Paper paper, std::string& why) override {
    cups_option_t* options = nullptr;
    int num_options = JobOptions(*dest_, paper, &options);
    job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, dest_->name, title.c_str(), num_options, options);
    cupsFreeOptions(num_options, options);
    if (job_ == 0) {
      why = LastError();
      return 0;
    }
    sending_ = cupsStartDocument(CUPS_HTTP_DEFAULT, dest_->name, job_, title.c_str(), CUPS_FORMAT_PDF, 1) ==
               HTTP_STATUS_CONTINUE;
    if (!sending_) {
      why = LastError();
      CancelJob();
      return 0;
    }
    return job_;
  }

  bool Send(std::string_view bytes, std::string& why) override {
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE) return true;
    why = LastError();
    return false;
  }

  bool FinishJob(std::string& why) override {
    sending_ = false;
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest_->name) == IPP_STATUS_OK) return true;
    why = LastError();
    return false;
  }

  void CancelJob() override {
    if (sending_) cupsFinishDocument(CUPS_HTTP_DEFAULT, dest_->name);
    sending_ = false;
    if (job_ != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, dest_->name, job_, 0);
    job_ = 0;
  }

 private:
  cups_dest_t* dest_ = nullptr;
  int job_ = 0;
  bool sending_ = false;
};

}  // namespace

}  // namespace engine::render

extern "C" engine::render::PrintServer* mirabend_print_server() { return new engine::render::CupsServer(); }
