// The connection check F9 makes before each sale: one client kept for the process, which must find
// the page again whatever became of the connection the last check used.

#include "app/internet_check.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fake_http_server.h"

namespace {

using testsupport::FakeHttpServer;

std::unique_ptr<FakeHttpServer> pagina(int status) {
  return std::make_unique<FakeHttpServer>([status](const FakeHttpServer::Request&) {
    FakeHttpServer::Reply r;
    r.status = status;
    return r;
  });
}

TEST(InternetCheck, ChecksInARowEachReachThePageAndAServerGoneOrAnErrorStatusIsNoConnection) {
  auto ok = pagina(204);
  const std::string url = ok->url("/generate_204");
  // The page's server closes each connection after its answer: every check makes a new one.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(internet_check::httpGetOk(url, 1000)) << i;
  EXPECT_EQ(ok->requests().size(), 3u);
  ok.reset();
  EXPECT_FALSE(internet_check::httpGetOk(url, 1000));
  auto erro = pagina(503);
  EXPECT_FALSE(internet_check::httpGetOk(erro->url("/"), 1000));
  // A failed check leaves the kept client fit for the next one.
  auto outra = pagina(200);
  EXPECT_TRUE(internet_check::httpGetOk(outra->url("/"), 1000));
  EXPECT_EQ(outra->requests().size(), 1u);
}

}  // namespace
