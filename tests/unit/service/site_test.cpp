/*
 * Runs the web site in-process: tests build requests by hand, pass them to the site's handler and
 * inspect the response, the stored state, the uploads and the log lines. No socket is opened, and
 * the clock is a number the tests move. Many checks compare pages with the URL set the site itself
 * serves, because page links have to contain the texts listed there as signals. A login answer
 * yields the cookie that later requests must carry. Settlements are signed with a key pair
 * generated for the run, and a table of refused requests checks status codes and logging together.
 */
#include "service/web/site.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <gtest/gtest.h>

#include "runtime/text/base64.h"
#include "runtime/text/percent_coding.h"

#include <nlohmann/json.hpp>

#include "service/state/seed.h"
#include "seeded_state.h"
#include "tests/support/temp_folder.h"

namespace {

using svc::http::Request;
using svc::http::Response;

// hana's handle holds markup and quotes so that escaping can be checked on the page. She is on air
// with status 1 and yuki is offline with status 0, which decides who gets chat links and
// snapshots.
constexpr const char* kSeed = R"({
  "performers": [{"code": 101, "id": "hana", "password": "hana-pass-101", "handle": "<b>\"はな\"</b>", "status": 1},
                 {"code": 102, "id": "yuki", "password": "yuki-pass-102", "handle": "ゆき", "status": 0}],
  "members": [{"code": 2001, "id": "taro", "password": "taro-pass-2001", "handle": "たろう", "points": 100}]
})";

std::string base64(std::string_view bytes) { return rt::text::base64Encode(bytes); }

// A store key pair made for the test: the public half as the settings hold it.
struct StoreKey {
  // Generates a 2048 bit RSA pair and keeps the public half as base64 of its DER encoding, the
  // form put into storePublicKey.
  StoreKey() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY* made = nullptr;
    // OpenSSL returns 1 on success here, so each step runs only after the one before it worked.
    if (EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) == 1)
      EVP_PKEY_keygen(ctx.get(), &made);
    key.reset(made);
    unsigned char* der = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself and returns its length, which
    // is why it is released with OPENSSL_free once copied.
    const int n = i2d_PUBKEY(key.get(), &der);
    publicBase64 = base64(std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(n)));
    OPENSSL_free(der);
  }
  // Signs with RSA over SHA-1 and returns base64, the form in which the settlement request carries
  // a signature.
  std::string sign(std::string_view data) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 0;
    EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get());
    // A first call without a buffer only reports the largest size the signature can take; the
    // second one writes it.
    EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string signature(length, '\0');
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // The second call sets length to the bytes really written, so any surplus is cut before
    // encoding.
    signature.resize(length);
    return base64(signature);
  }
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  std::string publicBase64;
};

// The members are initialised in the order declared, and uploads_ needs the path of dir_. The site
// is declared after the state, settings and uploads it works on, so it is destroyed before them.
class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = service_test::seededState(dir_, kSeed);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use state_ and
    // site_ without checking them.
    ASSERT_TRUE(state_);
    // The page templates are read from the source tree, so this variable must name its root. It is
    // checked before a string is built from it, as a null pointer would be undefined behaviour
    // there.
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    auto templates = svc::web::Templates::load(std::string(source) + "/service/site");
    ASSERT_TRUE(templates) << templates.error().describe();
    settings_.storePublicKey = storeKey().publicBase64;
    svc::web::Pictures pictures;
    // The one stamp picture known to the site; the UnknownStamp case asks for a different name.
    pictures.stamps["ct01_1"] = "PNG";
    site_ = std::make_unique<svc::web::Site>(*state_, settings_, uploads_, std::move(*templates), pictures,
                                             [this] { return now_; },
                                             [this](std::string_view line) { logged_.emplace_back(line); });
    // The page addresses in the URL set start with this base.
    site_->setBase("https://127.0.0.1:8443");
    site_->onPerformerPoints([this](std::int64_t code) { pointsChanged_.push_back(code); });
  }

  // Generated on first use and shared by all tests in the process, since making an RSA key is
  // slow.
  static const StoreKey& storeKey() {
    static const StoreKey key;
    return key;
  }

  // Splits the target at the first "?" and decodes nothing, so the site sees the escapes as
  // written. "/account/login.html?a=%zz" gives the query "a=%zz", which the site itself has to
  // refuse.
  Response get(const std::string& target, const std::string& cookie = "") {
    Request r;
    r.method = "GET";
    const auto q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    if (!cookie.empty()) r.headers.push_back({"Cookie", cookie});
    return site_->handle(r);
  }
  // Unlike get(), this does not split off a query: parameters belong in the body.
  Response post(const std::string& path, const std::string& type, std::string body, const std::string& cookie = "") {
    Request r;
    r.method = "POST";
    r.path = path;
    r.headers.push_back({"Content-Type", type});
    if (!cookie.empty()) r.headers.push_back({"Cookie", cookie});
    r.body = std::move(body);
    return site_->handle(r);
  }
  // Compares names exactly, including case, and returns the first match, or an empty string when
  // there is none.
  static std::string header(const Response& r, const std::string& name) {
    for (const auto& h : r.headers)
      if (h.name == name) return h.value;
    return {};
  }
  // The cookie of a login answer, as a browser would send it back.
  static std::string cookieOf(const Response& r) {
    // Keeps the name=value part before the first ";". Without a Set-Cookie header the result is
    // empty, and get() then sends no cookie at all.
    const std::string set = header(r, "Set-Cookie");
    return set.substr(0, set.find(';'));
  }
  nlohmann::json urlSet() { return nlohmann::json::parse(get("/apk/QuonURLSet.json").body); }

  testing_support::TempFolder dir_;
  std::unique_ptr<svc::ServiceState> state_;
  svc::Settings settings_ = svc::defaultSettings(svc::sourceTreePaths("/certs", "/src"));
  svc::UploadStore uploads_{(dir_.path() / "uploads").string()};
  std::unique_ptr<svc::web::Site> site_;
  // The site reads the time through a callback, so adding to this value moves its clock.
  std::int64_t now_ = 1'700'000'000;
  std::vector<std::string> logged_;
  std::vector<std::int64_t> pointsChanged_;
};

TEST_F(SiteTest, UrlSetHasEveryKeyInBothSections) {
  const auto doc = urlSet();
  const char* keys[] = {"call_topPage", "call_LoginAuthPer", "call_LoginAuthMem", "notify_chatLoginPer",
                        "notify_chatLoginMem", "notify_chatLoginNiraPerPart1", "notify_chatLoginNiraPerPart2",
                        "notify_buyPoint", "notify_uploadImg", "notify_loginPer", "notify_loginMem",
                        "notify_registerMem", "notify_logoutPer", "notify_logoutMem"};
  for (const char* section : {"nira", "tavi"}) {
    ASSERT_TRUE(doc.contains(section));
    // The exact size also catches an added key, which the loop over the known names would miss.
    EXPECT_EQ(doc[section].size(), 14u);
    for (const char* key : keys) {
      const std::string value = doc[section].value(std::string("_") + key, "");
      EXPECT_FALSE(value.empty()) << section << " " << key;
      // Only the call_ entries are full addresses; the notify_ entries are pieces of text to be
      // found inside an address.
      if (std::string(key).rfind("call_", 0) == 0) {
        EXPECT_EQ(value.rfind("https://127.0.0.1:8443/", 0), 0u) << key;
      }
    }
  }
  // The pages the app loads must not themselves look like signals.
  for (const char* call : {"_call_topPage", "_call_LoginAuthPer", "_call_LoginAuthMem"})
    for (const auto& [key, value] : doc["nira"].items())
      if (key.rfind("_notify_", 0) == 0) {
        // A signal is recognised by being contained in an address. If a page address contained
        // one, loading that page would already count as the signal.
        EXPECT_EQ(doc["nira"][call].get<std::string>().find(value.get<std::string>()), std::string::npos) << call << key;
      }
}

TEST_F(SiteTest, MemberPagesNavigateToTheSignalsOfTheUrlSet) {
  const auto nira = urlSet()["nira"];
  auto fragment = [&](const char* key) { return nira[key].get<std::string>(); };

  // The login form is sent as a GET to the login signal, with id and pass in the query.
  const std::string form = get("/account/login.html").body;
  EXPECT_NE(form.find("action=\"" + fragment("_notify_loginMem") + "\""), std::string::npos);
  EXPECT_NE(form.find("method=\"get\""), std::string::npos);
  EXPECT_NE(form.find("name=\"id\""), std::string::npos);
  EXPECT_NE(form.find("name=\"pass\""), std::string::npos);
  const std::string registration = get("/account/register.html").body;
  EXPECT_NE(registration.find("action=\"" + fragment("_notify_loginMem") + "\""), std::string::npos);
  EXPECT_NE(registration.find("name=\"registered\" value=\"1\""), std::string::npos);
  // Registration goes to the login address too. The hidden field adds "registered=1" to the query,
  // and that text is the registration signal.
  EXPECT_EQ(fragment("_notify_registerMem"), "registered=1");

  // Automatic login: the app loads the page with its query; the site logs in and shows the rooms.
  const auto login = get(fragment("_call_LoginAuthMem").substr(22) + "?webview=android&id=taro&pass=taro-pass-2001");
  ASSERT_EQ(login.status, 303);
  // The redirect target carries no id or password; from here on the cookie identifies the member.
  EXPECT_EQ(header(login, "Location"), "/account/rooms.html");
  EXPECT_NE(header(login, "Set-Cookie").find("HttpOnly; Secure; SameSite=Lax"), std::string::npos);
  const std::string cookie = cookieOf(login);

  const std::string rooms = get("/account/rooms.html", cookie).body;
  // In the page source "&" is written as "&amp;"; a browser turns it back before requesting the
  // address.
  EXPECT_NE(rooms.find(fragment("_notify_chatLoginMem") + "?code=101&amp;p=false"), std::string::npos);
  EXPECT_NE(rooms.find(fragment("_notify_chatLoginMem") + "?code=101&amp;p=true"), std::string::npos);
  EXPECT_EQ(rooms.find("code=102"), std::string::npos);  // offline rooms have no chat links
  EXPECT_NE(rooms.find(fragment("_notify_logoutMem")), std::string::npos);

  const std::string points = get("/account/points.html", cookie).body;
  EXPECT_NE(points.find(fragment("_notify_buyPoint") + "?id=zoravel_point_356pts&amp;code=2001"), std::string::npos);
  const std::string photo = get("/account/photo.html", cookie).body;
  EXPECT_NE(photo.find("href=\"" + fragment("_notify_uploadImg") + "\""), std::string::npos);
  EXPECT_NE(photo.find("function viewImage("), std::string::npos);

  // Without the session cookie the member pages send the browser to the login form.
  EXPECT_EQ(get("/account/rooms.html").status, 303);
  const auto logout = get(fragment("_notify_logoutMem"), cookie);
  EXPECT_EQ(logout.status, 200);
  EXPECT_NE(header(logout, "Set-Cookie").find("Max-Age=0"), std::string::npos);
  // Max-Age=0 makes the browser drop the cookie, but here the old one is sent again: the session
  // must have ended on the server as well.
  EXPECT_EQ(get("/account/rooms.html", cookie).status, 303);
}

TEST_F(SiteTest, PerformerPagesRaiseTheChatLoginOfBothUrlTypes) {
  const auto doc = urlSet();
  const std::string form = get("/performer/login.html").body;
  EXPECT_NE(form.find("action=\"" + doc["nira"]["_notify_loginPer"].get<std::string>() + "\""), std::string::npos);
  const auto login = get("/performer/auto_login.html?webview=android&id=hana&pass=hana-pass-101");
  ASSERT_EQ(login.status, 303);
  const std::string home = get("/performer/home.html", cookieOf(login)).body;
  const std::string link = "/performer/chat_login?code=101&amp;mode=start";
  ASSERT_NE(home.find(link), std::string::npos);
  // The link above as a browser would request it, with the "&" unescaped. This one address has to
  // contain both nira parts and the single tavi text, so the same page serves either URL type.
  const std::string address = "/performer/chat_login?code=101&mode=start";
  EXPECT_NE(address.find(doc["nira"]["_notify_chatLoginNiraPerPart1"].get<std::string>()), std::string::npos);
  EXPECT_NE(address.find(doc["nira"]["_notify_chatLoginNiraPerPart2"].get<std::string>()), std::string::npos);
  EXPECT_NE(address.find(doc["tavi"]["_notify_chatLoginPer"].get<std::string>()), std::string::npos);
  EXPECT_NE(home.find(doc["nira"]["_notify_logoutPer"].get<std::string>()), std::string::npos);
  EXPECT_EQ(get("/performer/login.do?id=hana&pass=wrong").status, 401);
}

TEST_F(SiteTest, RegistrationCreatesTheMemberAndLogsIn) {
  const auto r = get("/account/login.do?registered=1&handle=%E3%81%AF%E3%81%98%E3%82%81&id=newbie&pass=newbie-pass");
  ASSERT_EQ(r.status, 303);
  // Logging in against the state shows that the account was really stored, not just that the
  // answer was a redirect.
  EXPECT_TRUE(state_->authenticateMember("newbie", "newbie-pass"));
  // The id is taken, so a different handle and password make no difference. The next request fails
  // on the "/" in its id instead.
  EXPECT_EQ(get("/account/login.do?registered=1&handle=x&id=newbie&pass=other-pass").status, 409);
  EXPECT_EQ(get("/account/login.do?registered=1&handle=x&id=a/b&pass=other-pass").status, 400);
}

TEST_F(SiteTest, ValuesAreEscapedInPages) {
  const std::string top = get("/").body;
  EXPECT_EQ(top.find("<b>\"はな\"</b>"), std::string::npos);
  EXPECT_NE(top.find("&lt;b&gt;&quot;はな&quot;&lt;/b&gt;"), std::string::npos);
}

TEST_F(SiteTest, DiamondLoginForwardsOnlyWithinTheSite) {
  const std::string detail = "/performer/profile/apply_diamondtest0822.html?performerCode=101";
  // The address has its own "?" and "=", so it is percent-encoded to travel as one value and must
  // arrive decoded in the Location header.
  auto r = get("/account/login_member.html?id=taro&pass=taro-pass-2001&url=" + rt::text::percentEncode(detail));
  ASSERT_EQ(r.status, 303);
  EXPECT_EQ(header(r, "Location"), detail);
  const std::string page = get(detail).body;
  EXPECT_NE(page.find("href=\"/close_dia\""), std::string::npos);
  // An absolute address, one starting with "//" and one starting with "/\", which browsers read
  // like "//". Each would leave the site, so the login still succeeds but goes to the rooms page.
  for (const char* outside : {"https%3A%2F%2Fevil.example%2F", "%2F%2Fevil.example%2F", "%2F%5Cevil.example"}) {
    r = get(std::string("/account/login_member.html?id=taro&pass=taro-pass-2001&url=") + outside);
    EXPECT_EQ(header(r, "Location"), "/account/rooms.html") << outside;
  }
  EXPECT_EQ(get("/account/login_member.html?id=taro&pass=nope&url=%2F").status, 401);
}

TEST_F(SiteTest, SettlementVerifiesTheStoreSignatureAndGrantsOnce) {
  // The signature covers these exact bytes. The receipt therefore travels as a string inside the
  // request, and parsing the outer JSON gives back the same text.
  const std::string receipt =
      R"({"orderId":"GPA.3300-1111","packageName":"lumo","productId":"zoravel_point_712pts","purchaseState":0})";
  auto body = [&](std::int64_t member, const std::string& signature) {
    return nlohmann::json{{"ownerCode", "16605"}, {"memberCode", member}, {"appCode", "GppAndroid"},
                          {"receipt", receipt}, {"signature", signature}}
        .dump();
  };
  const std::string signature = storeKey().sign(receipt);
  auto r = post("/pelm/_app/AndroidSettlement.do", "application/json", body(2001, signature));
  EXPECT_EQ(r.body, "OK");
  r = post("/pelm/_app/AndroidSettlement.do", "application/json", body(2001, signature));
  // A repeat is answered like the first time, so a client that lost the answer can retry. The
  // balance shows one grant: 100 + 712 = 812.
  EXPECT_EQ(r.body, "OK");
  EXPECT_EQ(state_->member(2001)->points, 100 + 712);

  // A genuine signature by the right key, but over the receipt with one more space, so only the
  // comparison with the text can refuse it.
  const std::string forged = storeKey().sign(receipt + " ");
  r = post("/pelm/_app/AndroidSettlement.do", "application/json", body(2001, forged));
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body.substr(0, 7), "INVALID");
  r = post("/pelm/_app/AndroidSettlement.do", "application/json", "{not json");
  EXPECT_EQ(r.body.substr(0, 7), "INVALID");
  EXPECT_EQ(state_->member(2001)->points, 100 + 712);

  // The site sees this change without being rebuilt, so it works on the fixture's settings. With
  // no store key even the good signature is refused.
  settings_.storePublicKey.clear();
  r = post("/pelm/_app/AndroidSettlement.do", "application/json", body(2001, signature));
  EXPECT_EQ(r.body, "INVALID");
}

TEST_F(SiteTest, PerformerEndpointsKeepTheirState) {
  // A profile line with "&" and "=" reaches the state whole.
  auto r = get("/account/performer/profile_utf8.save?id=hana&pass=hana-pass-101&character=a%26b%3Dc%E3%81%82&d=12");
  EXPECT_EQ(r.body, "true");
  EXPECT_EQ(state_->performer(101)->character, "a&b=cあ");
  EXPECT_EQ(get("/account/performer/profile_utf8.save?id=hana&pass=nope&character=x").body.substr(0, 5), "false");

  EXPECT_EQ(get("/pelm/fss/16605/asChatStartChanges?id=hana&pass=hana-pass-101&useDvr=1&waiting=1&d=3").body, "OK");
  EXPECT_TRUE(state_->performer(101)->waiting);

  // Flag 0 reads the card as stamps and interval minutes, flag 1 asks for a stamp and flag 2
  // clears the card. This first read also starts the 20 minute interval.
  EXPECT_EQ(get("/common/stamp/check.php?flag=0&performerCode=101&d=1").body, "0,20");
  EXPECT_EQ(get("/common/stamp/check.php?flag=1&performerCode=101&d=1").body, "0");  // too early
  now_ += 20 * 60;
  EXPECT_EQ(get("/common/stamp/check.php?flag=1&performerCode=101&d=1").body, "1");
  const std::string bonus =
      "/pelm/fss/16605/increase_performerpoint?point=100&key=lumo_stamp_bonus&performerCode=101&d=1";
  // The card holds one stamp, so the claim is refused.
  EXPECT_EQ(get(bonus).status, 409);
  // A full card is paid once: the grant is an empty answer, a second claim a refusal with text.
  ASSERT_TRUE(state_->setStampCard(101, 10, 20, now_));
  r = get(bonus);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  r = get(bonus);
  EXPECT_EQ(r.status, 409);
  EXPECT_NE(r.body, "");
  EXPECT_EQ(get("/common/stamp/check.php?flag=2&performerCode=101&d=1").body, "OK");
  // After the clear the card is empty, so this claim is refused too; the points stay at 100 and
  // one bonus is listed.
  EXPECT_NE(get(bonus).body, "");
  EXPECT_EQ(state_->performer(101)->points, 100);
  EXPECT_EQ(state_->stampBonuses()->size(), 1u);
  EXPECT_EQ(pointsChanged_, std::vector<std::int64_t>{101}) << "her room is told of the grant only";

  // Just the JPEG start and end markers around one byte, enough for the upload to be accepted.
  const std::string jpeg = std::string("\xff\xd8", 2) + "x" + std::string("\xff\xd9", 2);
  r = post("/performer/idle/imageUpload.php", "application/x-www-form-urlencoded",
           "imageFile=" + rt::text::percentEncode(base64(jpeg)) + "&fileName=up-101.jpg");
  EXPECT_EQ(r.body, "OK");
  // The performer code comes from the file name, "up-101.jpg", and the stored bytes equal those
  // sent.
  EXPECT_EQ(uploads_.idleSnapshot(101), jpeg);
  EXPECT_EQ(get("/performer/idle/101.jpg").body, jpeg);
}

TEST_F(SiteTest, RoomListShowsTheLatestIdleSnapshotOnlyWhileOnAir) {
  // Base64 can contain "+", "/" and "=", so the image is percent-encoded before it goes into the
  // form.
  auto upload = [&](int code) {
    const std::string jpeg = std::string("\xff\xd8", 2) + "x" + std::string("\xff\xd9", 2);
    return post("/performer/idle/imageUpload.php", "application/x-www-form-urlencoded",
                "imageFile=" + rt::text::percentEncode(base64(jpeg)) + "&fileName=up-" + std::to_string(code) + ".jpg")
        .body;
  };
  // hana (101) is on air, yuki (102) offline.
  std::string top = get("/").body;
  EXPECT_NE(top.find("src=\"/performer/images/p3-101\""), std::string::npos) << "no snapshot yet: the profile picture";
  EXPECT_EQ(top.find("/performer/idle/"), std::string::npos);

  ASSERT_EQ(upload(101), "OK");
  // Uploads are taken from an offline performer as well; it is the room list that leaves her
  // picture out.
  ASSERT_EQ(upload(102), "OK");
  top = get("/").body;
  // The number counts this performer's own uploads: yuki's upload in between leaves hana at 1, and
  // her second one makes it 2. The changed address keeps a browser from showing a cached picture.
  EXPECT_NE(top.find("src=\"/performer/idle/101.jpg?v=1\""), std::string::npos) << top;
  EXPECT_EQ(top.find("/performer/images/p3-101"), std::string::npos);
  EXPECT_NE(top.find("src=\"/performer/images/p3-102\""), std::string::npos) << "offline: her profile picture";
  EXPECT_EQ(top.find("/performer/idle/102.jpg"), std::string::npos);

  ASSERT_EQ(upload(101), "OK");
  EXPECT_NE(get("/").body.find("src=\"/performer/idle/101.jpg?v=2\""), std::string::npos) << "a new query per upload";

  // Her snapshots were stored, yet the page goes back to the profile picture as soon as the status
  // changes.
  ASSERT_TRUE(state_->setPerformerWork(101, svc::PerformerStatus::Offline, false));
  EXPECT_NE(get("/").body.find("src=\"/performer/images/p3-101\""), std::string::npos) << "off air: the profile picture";
}

// One request and the status it must get. The name becomes part of the test's name, so it must be
// unique and made of letters and digits; type and body are not used for a GET.
struct Refused {
  const char* name;
  const char* method;
  const char* target;
  const char* type;
  const char* body;
  int status;
};

// Found by GoogleTest through the argument's namespace. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class SiteRefuses : public SiteTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(SiteRefuses, WithAClearStatusAndALogLine) {
  const auto& c = GetParam();
  const Response r = std::string(c.method) == "GET" ? get(c.target) : post(c.target, c.type, c.body);
  EXPECT_EQ(r.status, c.status) << r.body;
  // Fatal, because the next line takes the last element, which an empty vector does not have.
  ASSERT_FALSE(logged_.empty());
  // The log line must start with the status code, so the answer and the log agree.
  EXPECT_EQ(logged_.back().rfind(std::to_string(c.status), 0), 0u) << logged_.back();
  // The cases with a wrong password send "secret-pass", in the query or in the body, and no log
  // line may repeat it.
  for (const auto& line : logged_) EXPECT_EQ(line.find("secret-pass"), std::string::npos) << line;
}

constexpr const char* kForm = "application/x-www-form-urlencoded";
// Each case should fail for one reason. LogTagMalformed uses the token that LogInputStoresEachLine
// is accepted with, so the tag is at fault, and SnapshotNotJpeg keeps a good file name, so the
// image is. SnapshotNameTraversal sends a name that decodes to "../../service.sqlite".
INSTANTIATE_TEST_SUITE_P(
    Cases, SiteRefuses,
    ::testing::Values(
        Refused{"UnknownPage", "GET", "/nothing/here", "", "", 404},
        Refused{"MalformedQuery", "GET", "/account/login.html?a=%zz", "", "", 400},
        Refused{"GetOnAPostEndpoint", "GET", "/account/push_regist", "", "", 405},
        Refused{"LogTokenWrong", "POST", "/inputs/00000000-0000-4000-8000-000000000000/tag/app/", "text/plain", "x", 403},
        Refused{"LogTagMalformed", "POST", "/inputs/0b7d5f3e-2c41-4a8e-9f60-1d2e3c4b5a69/tag/a%2F..%2F/", "text/plain",
                "x", 400},
        Refused{"StampBonusKeyWrong", "GET",
                "/pelm/fss/16605/increase_performerpoint?point=100&key=wrong_key_123456&performerCode=101", "", "", 403},
        Refused{"PushWrongPassword", "POST", "/account/push_regist", kForm,
                "id=taro&pass=secret-pass&sex=0&terminal=0&regId=t1", 401},
        Refused{"PushNotAForm", "POST", "/account/push_regist", "text/plain", "id=taro", 415},
        Refused{"ProfileWrongPassword", "GET", "/account/performer/profile_utf8.save?id=hana&pass=secret-pass&character=x",
                "", "", 401},
        Refused{"StartOfWorkWrongPassword", "GET",
                "/pelm/fss/16605/asChatStartChanges?id=hana&pass=secret-pass&useDvr=1&waiting=0", "", "", 401},
        Refused{"SnapshotNameTraversal", "POST", "/performer/idle/imageUpload.php", kForm,
                "imageFile=AAAA&fileName=..%2F..%2Fservice.sqlite", 400},
        Refused{"SnapshotNotJpeg", "POST", "/performer/idle/imageUpload.php", kForm, "imageFile=R0lGODlh&fileName=up-101.jpg",
                400},
        Refused{"StampCardUnknownPerformer", "GET", "/common/stamp/check.php?flag=0&performerCode=999", "", "", 404},
        Refused{"StampCardBadFlag", "GET", "/common/stamp/check.php?flag=7&performerCode=101", "", "", 400},
        Refused{"PhotoWithoutLogin", "POST", "/account/photo.do", kForm, "image=AAAA", 401},
        Refused{"UnknownStamp", "GET", "/pelm/stamp/ct09_1.png", "", "", 404}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SiteTest, LogInputStoresEachLine) {
  const auto r = post("/inputs/0b7d5f3e-2c41-4a8e-9f60-1d2e3c4b5a69/tag/jp.lumo.app/", "text/plain",
                      "\t[ERROR]\tone\n\t[ERROR]\ttwo\r\n\n");
  EXPECT_EQ(r.status, 200);
  // Two of the lines hold text; the empty one at the end is not stored, and "\r\n" ends a line
  // just as "\n" does.
  EXPECT_EQ(state_->logLineCount("jp.lumo.app"), 2);
}

TEST_F(SiteTest, PushRegistrationIsStoredPerAccount) {
  EXPECT_EQ(post("/account/push_regist", kForm, "id=taro&pass=taro-pass-2001&sex=0&terminal=0&regId=token-a").body, "OK");
  // The same account and token again: answered with OK, but the count stays at 1.
  EXPECT_EQ(post("/account/push_regist", kForm, "id=taro&pass=taro-pass-2001&sex=0&terminal=0&regId=token-a").body, "OK");
  // sex picks the kind of account, 0 for members and 1 for performers, and the password is checked
  // against that kind.
  EXPECT_EQ(post("/account/push_regist", kForm, "id=hana&pass=hana-pass-101&sex=1&terminal=0&regId=token-b").body, "OK");
  EXPECT_EQ(state_->pushRegistrationCount(svc::Role::Member, "taro"), 1);
  EXPECT_EQ(state_->pushRegistrationCount(svc::Role::Performer, "hana"), 1);
  // A member's password does not register a performer.
  EXPECT_EQ(post("/account/push_regist", kForm, "id=taro&pass=taro-pass-2001&sex=1&terminal=0&regId=t").status, 401);
}

}  // namespace
