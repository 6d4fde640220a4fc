/*
 * Runs HttpClient against a local FakeHttpServer and checks both ends of the exchange: the reply
 * handed to the caller and the request the server recorded. Two questions are kept apart
 * throughout: transferOk() tells whether the exchange completed, while ok() also needs a good
 * status. The later tests provoke failures: time-outs, a refused connection, a body over the limit
 * and an abort from a second thread.
 */
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/fake_http_server.h"

using platform::net::HttpClient;
using platform::net::HttpRequest;
using testsupport::FakeHttpServer;

TEST(HttpClient, PostsHeadersAndBodyAndReadsTheReply) {
  FakeHttpServer server([](const FakeHttpServer::Request&) {
    return FakeHttpServer::Reply{201, {{"X-Reply", "sim"}}, "<ok/>"};
  });
  HttpClient http;
  HttpRequest r;
  r.method = "POST";
  r.url = server.url("/ws/servico?x=1");
  r.headers = {{"Content-Type", "application/soap+xml; charset=utf-8"}, {"SOAPAction", "a"}};
  r.body = "<envelope>ação</envelope>";
  auto reply = http.perform(r);
  EXPECT_TRUE(reply.ok()) << reply.error;
  EXPECT_EQ(reply.status, 201);
  EXPECT_EQ(reply.body, "<ok/>");
  // The server sent X-Reply, so this look-up also shows that reply header names are matched
  // without regard to case.
  EXPECT_EQ(reply.header("x-reply"), "sim");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/ws/servico?x=1");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/soap+xml; charset=utf-8");
  EXPECT_EQ(seen[0].body, "<envelope>ação</envelope>");
  // With an Expect: 100-continue header a client holds its body back until the server agrees, so
  // none may be sent.
  EXPECT_EQ(seen[0].header("Expect"), "");
}

TEST(HttpClient, InflatesGzipBodies) {
  const std::string json = R"({"cep":"01001-000","logradouro":"Praça da Sé"})";
  FakeHttpServer server([&](const FakeHttpServer::Request&) {
    return FakeHttpServer::Reply{200, {{"Content-Encoding", "gzip"}}, testsupport::gzipCompress(json)};
  });
  HttpClient http;
  auto reply = http.get(server.url("/ws/01001000/json/"));
  EXPECT_TRUE(reply.ok()) << reply.error;
  EXPECT_EQ(reply.body, json);
  // The fake server compresses whatever the client asked for, so the offer of gzip in the request
  // needs a check of its own.
  EXPECT_NE(server.requests()[0].header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST(HttpClient, ReportsErrorStatusesTimeoutsAndRefusedConnections) {
  FakeHttpServer server([](const FakeHttpServer::Request& r) {
    FakeHttpServer::Reply reply;
    if (r.target == "/hang") reply.hang = true;
    else reply.status = 500, reply.body = "erro";
    return reply;
  });
  HttpClient http;
  auto e500 = http.get(server.url("/x"));
  // A 500 is still a completed exchange: the transfer is fine and only ok() turns false.
  EXPECT_TRUE(e500.transferOk());
  EXPECT_FALSE(e500.ok());
  EXPECT_EQ(e500.status, 500);
  auto slow = http.get(server.url("/hang"), 200);
  EXPECT_FALSE(slow.transferOk());
  EXPECT_TRUE(slow.timedOut);
  // No status line ever arrived, so the status keeps its zero.
  EXPECT_EQ(slow.status, 0);
  int freePort;
  {
    // This server lives only for the inner block. Once it is gone nobody listens on its port, and
    // the connection below is refused.
    FakeHttpServer gone([](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{}; });
    freePort = gone.port();
  }
  auto refused = http.get("http://127.0.0.1:" + std::to_string(freePort) + "/");
  EXPECT_FALSE(refused.transferOk());
  EXPECT_FALSE(refused.error.empty());
}

TEST(HttpClient, RefusesBodiesBeyondTheLimitEvenWhenTheyArriveCompressed) {
  const std::string big(4u << 20, 'a');  // 4 MiB of one letter: a few KiB gzipped
  FakeHttpServer server([&](const FakeHttpServer::Request&) {
    return FakeHttpServer::Reply{200, {{"Content-Encoding", "gzip"}}, testsupport::gzipCompress(big)};
  });
  HttpClient http;
  HttpRequest r;
  r.url = server.url("/");
  // The limit counts inflated bytes: the few KiB on the wire would fit in 1 MiB (1048576), the 4
  // MiB they unpack to do not.
  r.maxBodyBytes = 1u << 20;
  auto reply = http.perform(r);
  EXPECT_FALSE(reply.transferOk());
  EXPECT_EQ(reply.error, "Resposta maior que o limite de 1048576 bytes");
  r.maxBodyBytes = 8u << 20;
  EXPECT_EQ(http.perform(r).body.size(), big.size());
}

TEST(HttpClient, AbortEndsARunningTransferAtOnceAndOneAskedBeforehandSendsNothing) {
  FakeHttpServer server([](const FakeHttpServer::Request& r) {
    FakeHttpServer::Reply reply;
    reply.hang = r.target == "/hang";
    return reply;
  });
  HttpClient http;
  HttpRequest r;
  r.url = server.url("/hang");
  // The server never answers: only the abort ends the transfer before this time-out, which is
  // there so that a fault ends the test instead of hanging it.
  r.timeoutMs = 600000;
  std::thread aborter([&] {
    // Waiting for the request to arrive makes sure the abort meets a running transfer and not the
    // case tested further down.
    server.waitForRequests(1);
    http.abort();
  });
  auto reply = http.perform(r);
  aborter.join();
  EXPECT_TRUE(reply.aborted);
  EXPECT_FALSE(reply.timedOut);
  // 42 is libcurl's CURLE_ABORTED_BY_CALLBACK.
  EXPECT_EQ(reply.curlCode, 42);
  // The hanging connection keeps that server busy: the rest goes to another.
  FakeHttpServer other([](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{}; });
  // With no transfer running, the abort is kept for the next perform(), which uses it up: the
  // first call below ends aborted, the second goes through, and the server has seen one request.
  http.abort();
  r.url = other.url("/ok");
  EXPECT_TRUE(http.perform(r).aborted);
  EXPECT_TRUE(http.perform(r).ok());
  EXPECT_EQ(other.requests().size(), 1u);
}

TEST(HttpClient, TheIdleLimitEndsAStalledReplyWithATimeOut) {
  FakeHttpServer server([](const FakeHttpServer::Request&) {
    FakeHttpServer::Reply reply;
    reply.hang = true;
    return reply;
  });
  HttpClient http;
  HttpRequest r;
  r.url = server.url("/");
  // The time-out for the whole transfer is 0 here, which leaves the 300 ms idle limit as the one
  // under test.
  r.timeoutMs = 0;
  r.idleTimeoutMs = 300;
  auto reply = http.perform(r);
  EXPECT_TRUE(reply.timedOut);
  EXPECT_EQ(reply.curlCode, 28);
}

TEST(UrlEncode, EscapesEverythingButUnreservedCharacters) {
  // Escaping goes byte by byte over the UTF-8 text: "ã" is C3 A3 and gives %C3%A3. A blank becomes
  // %20, not '+'.
  EXPECT_EQ(platform::net::urlEncode("São Paulo/SP&x=1"), "S%C3%A3o%20Paulo%2FSP%26x%3D1");
  EXPECT_EQ(platform::net::urlEncode("a-b_c.d~"), "a-b_c.d~");
}
