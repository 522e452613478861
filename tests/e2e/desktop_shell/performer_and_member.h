#pragma once
// Two lumo-app instances against one service: the fixture's app as the performer, and a
// member app headless beside it.
#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace desktop_shell {

// From the top page through the site's performer page to the performer screen on a break.
inline const QString kPerformerLogin = QString(kPerformerPage) + kPerformerStart;

// The member app beside the performer's: its own folder for the script, transcript,
// screenshots and data.
class PerformerAndMember : public DesktopShell {
 protected:
  QTemporaryDir memberOut;

  // LUMO_E2E_KEEP=1 keeps the member's folder too.
  PerformerAndMember() {
    if (qEnvironmentVariableIsSet("LUMO_E2E_KEEP")) {
      memberOut.setAutoRemove(false);
      std::cerr << "member output kept in " << memberOut.path().toStdString() << "\n";
    }
  }

  std::unique_ptr<QProcess> startMember(const QString& web, const QString& script) {
    QFile file(memberOut.filePath("script.txt"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    QFile settingsFile(memberOut.filePath("settings.json"));
    EXPECT_TRUE(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write(QJsonDocument(QJsonObject{{"webHost", web},
                                                 {"gatewayUrl", web + "/pelm/gateway"},
                                                 {"logHost", web},
                                                 {"pushHost", ""},
                                                 {"trustFile", QString::fromStdString(service_e2e::trustFile())},
                                                 {"dataDir", memberOut.filePath("app-data")}})
                           .toJson());
    settingsFile.close();
    auto app = std::make_unique<QProcess>();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    env.insert("LSAN_OPTIONS", "suppressions=" LUMO_LSAN_SUPPRESSIONS);
    app->setProcessEnvironment(env);
    app->start(LUMO_APP_EXE, {"--script", file.fileName(), "--out", memberOut.path(), "--settings", settingsFile.fileName()});
    return app;
  }
  QString memberTranscript() {
    QFile t(memberOut.filePath("transcript.txt"));
    return t.open(QIODevice::ReadOnly) ? QString::fromUtf8(t.readAll()) : QString();
  }
  QImage memberShot(const char* name) { return QImage(memberOut.filePath(name)); }
};

}  // namespace desktop_shell
