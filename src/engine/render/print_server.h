#pragma once
// Private to render: the print server as printing uses it. The client of the print system
// (libcups, and the TLS and Kerberos libraries it brings) lives in the module
// mirabend-print.so (cups/), loaded on the first print; a program that links the module's code
// itself (the tests) uses that instead.

#include <string>
#include <string_view>

#include "engine/render/print.h"

namespace engine::render {

class PrintServer {
 public:
  virtual ~PrintServer() = default;
  // The default destination's name; false with `why` set ("no default printer is set up on
  // the print server ...", "cannot reach the print server ...").
  virtual bool FindDestination(std::string& name, std::string& why) = 0;
  // One job of the PDF file at `path` on the destination found; its id, or 0 with `why` set.
  virtual int PrintFile(const std::string& path, const std::string& title, Paper paper, std::string& why) = 0;
  // Starts a job whose PDF follows through Send; its id, or 0 with `why` set.
  virtual int StartJob(const std::string& title, Paper paper, std::string& why) = 0;
  virtual bool Send(std::string_view bytes, std::string& why) = 0;
  // Ends the job started: sent whole (false with `why` set when the server refused it), or
  // cancelled.
  virtual bool FinishJob(std::string& why) = 0;
  virtual void CancelJob() = 0;
};

}  // namespace engine::render

// What the module exports: a new print server for one print.
extern "C" engine::render::PrintServer* mirabend_print_server();
#define MIRABEND_PRINT_SERVER_SYMBOL "mirabend_print_server"
