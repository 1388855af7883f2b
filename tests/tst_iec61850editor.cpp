// The IEC61850 service editor: filling from the record and its defaults, the enabling rules,
// reading certificate files through the Select buttons, saving every field (and what the
// project file then holds), and the editor inside the main window's "Edit Service" dock.
// Message boxes are answered from a zero-delay timer; file pickers through the shared
// FileDialogs next-answer hook.

#include "FieldCheckSupport.h"
#include "ModalAnswer.h"
#include "TestCertificates.h"

#include "gui/services/ServiceIEC61850EditDialog.h"

#include "gui/widgets/FileDialogs.h"
#include "gui/mainwindow/CMainWindow.h"
#include "core/project/ItemRecord.h"
#include "core/project/Iec61850ServiceRecord.h"
#include "core/project/ProjectJson.h"

#include <qtadvanceddocking/DockWidget.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ORVANE_TEST_DATA_DIR "/services/") + name;
}

const QString kCaPem = QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIBCgKCAQEA\n-----END CERTIFICATE-----");
const QString kClientCrt = QStringLiteral("-----BEGIN CERTIFICATE-----\nQ2xpZW50\n-----END CERTIFICATE-----");
const QString kServerKey =
    QStringLiteral("-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END PRIVATE KEY-----");
const QString kCaDerBase64 = QStringLiteral("MIIBCv8ACiA="); // 30 82 01 0a ff 00 0a 20

const QString kCertMismatch = QStringLiteral(
    "Warning|The certificate storage path is inconsistent with the loading path.Please select the "
    "certificate again.Prevent data loss.");
const QString kKeyMismatch = QStringLiteral(
    "Warning|The key storage path is inconsistent with the loading path.Please select the key again."
    "Prevent data loss.");

// A form row of the dialog, found by its label text.
struct Row
{
    QLabel *label = nullptr;
    QWidget *field = nullptr;        // plain rows
    QLineEdit *pathEdit = nullptr;   // certificate rows
    QPushButton *select = nullptr;   // certificate rows
};

Row row(QWidget *dlg, const QString &labelText)
{
    Row result;
    for (QFormLayout *form : dlg->findChildren<QFormLayout *>()) {
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem *labelItem = form->itemAt(r, QFormLayout::LabelRole);
            auto *label = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
            if (!label || label->text() != labelText)
                continue;
            result.label = label;
            QLayoutItem *fieldItem = form->itemAt(r, QFormLayout::FieldRole);
            if (QLayout *line = fieldItem->layout()) {
                for (int i = 0; i < line->count(); ++i) {
                    QWidget *w = line->itemAt(i)->widget();
                    if (auto *edit = qobject_cast<QLineEdit *>(w))
                        result.pathEdit = edit;
                    else if (auto *button = qobject_cast<QPushButton *>(w))
                        result.select = button;
                }
            } else {
                result.field = fieldItem->widget();
            }
            return result;
        }
    }
    return result;
}

template <typename W>
W *field(QWidget *dlg, const QString &label)
{
    return qobject_cast<W *>(row(dlg, label).field);
}

QPushButton *button(QWidget *dlg, const QString &text)
{
    for (QPushButton *b : dlg->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QString clientLabel(int n)
{
    return QStringLiteral("Client Certificate%1:").arg(n);
}

const QStringList kServerRows{QStringLiteral("Root Certificate:"), QStringLiteral("Server Certificate:"),
                              QStringLiteral("Server Key:")};

// How many of a certificate row's label, path field and button are enabled: 0 or 3.
int enabledParts(QWidget *dlg, const QString &label)
{
    const Row r = row(dlg, label);
    return int(r.label->isEnabled()) + int(r.pathEdit->isEnabled()) + int(r.select->isEnabled());
}

// Certificate rows take a file only while they are enabled.
void enableAllCertRows(QWidget *dlg)
{
    field<QCheckBox>(dlg, "Enable SSL:")->setChecked(true);
    field<QCheckBox>(dlg, "IsVerifyClientCert:")->setChecked(true);
}

// Chooses `path` through the Select button of the row (an empty path is Cancel).
void pick(QWidget *dlg, const QString &label, const QString &path)
{
    FileDialogs::setNextAnswerForTesting(path);
    QPushButton *select = row(dlg, label).select;
    QVERIFY(select);
    QVERIFY(select->isEnabled()); // a disabled button would ignore the click
    select->click();
}

QStringList ownLogLines(QFile &log, qint64 from)
{
    QStringList own;
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text) || !log.seek(from))
        return own;
    const QString prefix = QStringLiteral("ServiceIEC61850EditDialog: ");
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: "));
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = stamp.match(line);
        const QString message = match.hasMatch() ? line.mid(match.capturedLength()) : QString();
        if (message.startsWith(prefix))
            own << message.mid(prefix.size());
    }
    log.close();
    return own;
}

} // namespace

class TstIec61850Editor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void openingWritesDefaultPort();
    void fillFromRecord_data();
    void fillFromRecord();
    void enablingRules_data();
    void enablingRules();
    void selectReadsFile_data();
    void selectReadsFile();
    void cancelledPickKeepsSlot();
    void clientRowsUpToNextEmpty_data();
    void clientRowsUpToNextEmpty();
    void pickedFileStoredOrRefused_data();
    void pickedFileStoredOrRefused();
    void binaryFileStoredAsPem_data();
    void binaryFileStoredAsPem();
    void saveWritesEveryRole();
    void savedServiceInProjectFile_data();
    void savedServiceInProjectFile();
    void pathMismatchEmptiesSlot_data();
    void pathMismatchEmptiesSlot();
    void saveRefusesUnacceptableField_data();
    void saveRefusesUnacceptableField();

    void mainWindowOpensAndRepoints();

private:
    QStandardItem *addService(const QString &name);
    ServiceIEC61850EditDialog *open(QStandardItem *item);
    QStringList messages() const;

    QTemporaryDir m_workDir;
    QString m_oldCwd;
    QByteArray m_edKey;    // an Ed25519 private key, PEM
    QByteArray m_edKeyDer; // the same key, DER
    QByteArray m_edCert;   // its self-signed certificate, PEM
    std::unique_ptr<CMainWindow> m_main;
    QStandardItem *m_project = nullptr;
    QStandardItem *m_folder = nullptr;
    QList<QPointer<ServiceIEC61850EditDialog>> m_dialogs;
};

void TstIec61850Editor::initTestCase()
{
    QVERIFY(m_workDir.isValid());
    m_oldCwd = QDir::currentPath();
    // The window keeps Settings.ini in the working directory.
    QVERIFY(QDir::setCurrent(m_workDir.path()));
    // English texts whatever the catalogue holds.
    CMainWindow::setCatalogPathForTesting(QStringLiteral(":/adsdemo/no-catalogue.qm"));
    // Ed25519: a key type the tool cannot read.
    const QString edKey = m_workDir.filePath(QStringLiteral("ed.pem"));
    TestCertificates::openssl({"genpkey", "-algorithm", "ed25519", "-out", edKey});
    TestCertificates::openssl({"pkey", "-in", edKey, "-outform", "DER", "-out", edKey + ".der"});
    TestCertificates::openssl(
        {"req", "-x509", "-key", edKey, "-days", "365", "-subj", "/CN=ed", "-out", edKey + ".crt"});
    for (auto [name, bytes] : {std::pair<QString, QByteArray *>{edKey, &m_edKey}, {edKey + ".der", &m_edKeyDer},
                               {edKey + ".crt", &m_edCert}}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        *bytes = file.readAll();
        QVERIFY(QFile::remove(name));
    }
    m_main.reset(new CMainWindow);
    m_main->handleProjectCreated(QStringLiteral("Plant"), m_workDir.path(), QString());
    m_project = m_main->projectModel()->item(0);
    QVERIFY(m_project);
    m_folder = m_project->child(1);
    QCOMPARE(m_folder->text(), QStringLiteral("Service"));
    m_folder->removeRows(0, m_folder->rowCount());
}

void TstIec61850Editor::cleanupTestCase()
{
    m_main.reset();
    QDir::setCurrent(m_oldCwd);
}

void TstIec61850Editor::cleanup()
{
    for (const auto &dlg : qAsConst(m_dialogs))
        delete dlg.data();
    m_dialogs.clear();
    if (m_folder)
        m_folder->removeRows(0, m_folder->rowCount());
    m_main->messageEditor()->clear();
}

QStandardItem *TstIec61850Editor::addService(const QString &name)
{
    auto *item = new QStandardItem(name);
    item->setData(QStringLiteral("IEC61850"), Role::ServiceProtocol);
    m_folder->appendRow(item);
    return item;
}

ServiceIEC61850EditDialog *TstIec61850Editor::open(QStandardItem *item)
{
    auto *dlg = new ServiceIEC61850EditDialog(item, m_main.get());
    QObject::connect(dlg, &ServiceIEC61850EditDialog::messageAppended, m_main.get(), &CMainWindow::appendMessage);
    m_dialogs << dlg;
    return dlg;
}

QStringList TstIec61850Editor::messages() const
{
    return m_main->messageEditor()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TstIec61850Editor::openingWritesDefaultPort()
{
    QStandardItem *fresh = addService(QStringLiteral("IEC61850"));
    QStandardItem *kept = addService(QStringLiteral("Other"));
    kept->setData(QStringLiteral("2404"), Role::ServicePort);

    auto *dlg = open(fresh);
    // In the record at once, before any Save.
    QCOMPARE(fresh->data(Role::ServicePort).toString(), QStringLiteral("102"));
    QCOMPARE(field<QLineEdit>(dlg, "Port:")->text(), QStringLiteral("102"));
    QCOMPARE(field<QLineEdit>(dlg, "Service Name:")->text(), QStringLiteral("IEC61850"));
    QVERIFY(field<QLineEdit>(dlg, "Service Name:")->isReadOnly());

    // Re-pointing fills the other item's own port and leaves it as it was.
    dlg->loadServiceItem(kept);
    QCOMPARE(kept->data(Role::ServicePort).toString(), QStringLiteral("2404"));
    QCOMPARE(field<QLineEdit>(dlg, "Port:")->text(), QStringLiteral("2404"));
    QCOMPARE(field<QLineEdit>(dlg, "Service Name:")->text(), QStringLiteral("Other"));
}

void TstIec61850Editor::fillFromRecord_data()
{
    QTest::addColumn<QVariant>("goose");   // role 431; invalid = never set
    QTest::addColumn<QString>("auth");     // role 429
    QTest::addColumn<bool>("gooseChecked");
    QTest::addColumn<QString>("authShown");

    QTest::newRow("never set") << QVariant() << QString() << true << QStringLiteral("None");
    QTest::newRow("saved true") << QVariant(true) << QStringLiteral("Password") << true << QStringLiteral("Password");
    QTest::newRow("loaded false") << QVariant(QStringLiteral("false")) << QStringLiteral("None") << false
                                  << QStringLiteral("None");
    // A file without the key loads an empty text: that is a value, so no default.
    QTest::newRow("loaded empty") << QVariant(QString()) << QStringLiteral("password") << false
                                  << QStringLiteral("None");
}

void TstIec61850Editor::fillFromRecord()
{
    QFETCH(QVariant, goose);
    QFETCH(QString, auth);
    QFETCH(bool, gooseChecked);
    QFETCH(QString, authShown);

    // The previous item chose "Password": an unmatched text must not keep it.
    QStandardItem *previous = addService(QStringLiteral("Previous"));
    previous->setData(QObject::tr("Password"), Role::Authentication);
    previous->setData(QStringLiteral("true"), Role::EnableGoosePublishing);
    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    if (goose.isValid())
        item->setData(goose, Role::EnableGoosePublishing);
    if (!auth.isNull())
        item->setData(auth, Role::Authentication);
    item->setData(QStringLiteral("secret"), Role::Password);
    item->setData(QStringLiteral("/certs/root.pem"), Role::RootCertificatePath);
    item->setData(QStringLiteral("/certs/client7.crt"), Role::clientCertificatePath(7));

    auto *dlg = open(previous);
    dlg->loadServiceItem(item);
    QCOMPARE(field<QCheckBox>(dlg, "Enable GoosePublishing:")->isChecked(), gooseChecked);
    QCOMPARE(field<QComboBox>(dlg, "Authentication:")->currentText(), authShown);
    QCOMPARE(field<QLineEdit>(dlg, "Password:")->text(), QStringLiteral("secret"));
    QCOMPARE(row(dlg, "Root Certificate:").pathEdit->text(), QStringLiteral("/certs/root.pem"));
    QCOMPARE(row(dlg, clientLabel(7)).pathEdit->text(), QStringLiteral("/certs/client7.crt"));
    QVERIFY(row(dlg, "Root Certificate:").pathEdit->isReadOnly());
    QVERIFY(!field<QCheckBox>(dlg, "Enable SSL:")->isChecked());
    QVERIFY(!field<QCheckBox>(dlg, "IsVerifyClientCert:")->isChecked());
}

void TstIec61850Editor::enablingRules_data()
{
    QTest::addColumn<bool>("fromRecord"); // set by the record on opening, else by the check boxes
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<bool>("verify");

    for (bool fromRecord : {false, true}) {
        const char *how = fromRecord ? "record" : "clicked";
        QTest::addRow("%s: plain", how) << fromRecord << false << false;
        QTest::addRow("%s: verify without ssl", how) << fromRecord << false << true;
        QTest::addRow("%s: ssl", how) << fromRecord << true << false;
        QTest::addRow("%s: ssl and verify", how) << fromRecord << true << true;
    }
}

void TstIec61850Editor::enablingRules()
{
    QFETCH(bool, fromRecord);
    QFETCH(bool, ssl);
    QFETCH(bool, verify);

    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    item->setData(QObject::tr("Password"), Role::Authentication);
    if (fromRecord) {
        item->setData(ssl ? "true" : "false", Role::EnableSSL);
        item->setData(verify ? "true" : "false", Role::IsVerifyClientCert);
    }
    auto *dlg = open(item);
    if (!fromRecord) {
        // Both ways round, so a rule that forgets the other box shows up.
        field<QCheckBox>(dlg, "IsVerifyClientCert:")->setChecked(!verify);
        field<QCheckBox>(dlg, "Enable SSL:")->setChecked(ssl);
        field<QCheckBox>(dlg, "IsVerifyClientCert:")->setChecked(verify);
    }

    for (const QString &label : kServerRows)
        QCOMPARE(enabledParts(dlg, label), ssl ? 3 : 0);
    QCOMPARE(row(dlg, "Server Key Password:").label->isEnabled(), ssl);
    QCOMPARE(row(dlg, "Server Key Password:").field->isEnabled(), ssl);
    QCOMPARE(field<QComboBox>(dlg, "Authentication:")->isEnabled(), !ssl);
    QCOMPARE(row(dlg, "Password:").label->isEnabled(), !ssl);
    QCOMPARE(row(dlg, "Password:").field->isEnabled(), !ssl);
    for (int n = 1; n <= 10; ++n)
        QCOMPARE(enabledParts(dlg, clientLabel(n)), ssl && verify ? 3 : 0);
    QVERIFY(field<QCheckBox>(dlg, "IsVerifyClientCert:")->isEnabled());

    // Password rule, independent of SSL: the row is shown unless the choice is "None".
    QVERIFY(row(dlg, "Password:").field->isVisibleTo(dlg));
    QVERIFY(row(dlg, "Password:").label->isVisibleTo(dlg));
    field<QComboBox>(dlg, "Authentication:")->setCurrentText(QStringLiteral("None"));
    QVERIFY(!row(dlg, "Password:").field->isVisibleTo(dlg));
    QVERIFY(!row(dlg, "Password:").label->isVisibleTo(dlg));
    field<QComboBox>(dlg, "Authentication:")->setCurrentText(QStringLiteral("Password"));
    QVERIFY(row(dlg, "Password:").field->isVisibleTo(dlg));
}

void TstIec61850Editor::selectReadsFile_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pathRole");
    QTest::addColumn<int>("contentRole");
    QTest::addColumn<QString>("content");

    QTest::newRow("der as base64") << "Root Certificate:" << "ca.der" << Role::RootCertificatePath
                                   << Role::RootCertificate << kCaDerBase64;
    QTest::newRow("pem trimmed") << "Server Certificate:" << "ca.pem" << Role::ServerCertificatePath
                                 << Role::ServerCertificate << kCaPem;
    QTest::newRow("key trimmed") << "Server Key:" << "server.key" << Role::ServerKeyPath << Role::ServerKey
                                 << kServerKey;
    QTest::newRow("crt trimmed") << clientLabel(10) << "client.crt" << Role::clientCertificatePath(10)
                                 << Role::clientCertificate(10) << kClientCrt;
    QTest::newRow("upper-case DER") << clientLabel(1) << "ca.DER" << Role::clientCertificatePath(1)
                                    << Role::clientCertificate(1) << kCaDerBase64;
}

void TstIec61850Editor::selectReadsFile()
{
    QFETCH(QString, label);
    QFETCH(QString, file);
    QFETCH(int, pathRole);
    QFETCH(int, contentRole);
    QFETCH(QString, content);

    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    item->setData(QStringLiteral("old"), contentRole);
    auto *dlg = open(item);
    enableAllCertRows(dlg);
    const QString path = fixture(file);
    {
        ModalAnswer::Scoped answerer;
        pick(dlg, label, path);
        dlg->saveChanges();
        QCOMPARE(answerer.seen(), QStringList());
    }
    QCOMPARE(row(dlg, label).pathEdit->text(), path);
    QCOMPARE(item->data(pathRole).toString(), path);
    QCOMPARE(item->data(contentRole).toString(), content);
    QCOMPARE(dlg->readCertificateFile(path), content);
}

void TstIec61850Editor::clientRowsUpToNextEmpty_data()
{
    QTest::addColumn<int>("previousClient"); // a client certificate of the item shown before, 0: none
    QTest::addColumn<int>("storedClient");   // the item's own, 0: none
    QTest::addColumn<int>("pickedClient");   // chosen in the dialog, 0: none
    QTest::addColumn<int>("rowsShown");

    QTest::newRow("new service") << 0 << 0 << 0 << 1;
    QTest::newRow("client 7 stored") << 0 << 7 << 0 << 8;
    QTest::newRow("client 10 stored") << 0 << 10 << 0 << 10;
    QTest::newRow("picked into the empty row") << 0 << 2 << 3 << 4;
    QTest::newRow("re-pointed from client 7") << 7 << 0 << 0 << 1;
}

// Ten client rows do not fit a small screen: the rows up to the last certificate and one
// empty row for the next show, whichever item the dialog shows.
void TstIec61850Editor::clientRowsUpToNextEmpty()
{
    QFETCH(int, previousClient);
    QFETCH(int, storedClient);
    QFETCH(int, pickedClient);
    QFETCH(int, rowsShown);

    QStandardItem *previous = addService(QStringLiteral("Previous"));
    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    if (previousClient > 0)
        previous->setData(QStringLiteral("/certs/old.crt"), Role::clientCertificatePath(previousClient));
    if (storedClient > 0)
        item->setData(QStringLiteral("/certs/client.crt"), Role::clientCertificatePath(storedClient));
    auto *dlg = open(previous);
    dlg->loadServiceItem(item);
    if (pickedClient > 0) {
        enableAllCertRows(dlg);
        pick(dlg, clientLabel(pickedClient), fixture(QStringLiteral("ca.pem")));
    }
    for (int n = 1; n <= Iec61850ServiceRecord::ClientCount; ++n) {
        const Row r = row(dlg, clientLabel(n));
        const bool visible = r.label->isVisibleTo(dlg);
        QCOMPARE(r.pathEdit->isVisibleTo(dlg), visible);
        QCOMPARE(r.select->isVisibleTo(dlg), visible);
        QVERIFY2(visible == (n <= rowsShown), qPrintable(clientLabel(n)));
    }
}

void TstIec61850Editor::cancelledPickKeepsSlot()
{
    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    auto *dlg = open(item);
    enableAllCertRows(dlg);
    pick(dlg, "Root Certificate:", fixture("ca.pem"));
    pick(dlg, "Root Certificate:", QString()); // Cancel
    const QString missing = m_workDir.filePath(QStringLiteral("missing.pem"));
    {
        ModalAnswer::Scoped answerer;
        pick(dlg, "Server Certificate:", missing);
        QCOMPARE(answerer.seen(), QStringList{"Error|Failed to open file: " + missing});
        dlg->saveChanges();
        QCOMPARE(answerer.seen().size(), 1);
    }
    QCOMPARE(item->data(Role::RootCertificatePath).toString(), fixture("ca.pem"));
    QCOMPARE(item->data(Role::RootCertificate).toString(), kCaPem);
    // An unreadable file keeps its path but stores no content.
    QCOMPARE(item->data(Role::ServerCertificatePath).toString(), missing);
    QCOMPARE(item->data(Role::ServerCertificate).toString(), QString());
}

// A chosen file is stored as the record keeps it, or refused with a message that says why;
// never stored empty without a word. "%1" in a refusal stands for the file's path.
void TstIec61850Editor::pickedFileStoredOrRefused_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");     // created in a fresh directory
    QTest::addColumn<QByteArray>("bytes"); // "@zero": a link to /dev/zero
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("refusal");

    QFile binary(fixture(QStringLiteral("binary.crt")));
    QVERIFY(binary.open(QIODevice::ReadOnly));
    QFile binaryPem(fixture(QStringLiteral("binary-crt.pem")));
    QVERIFY(binaryPem.open(QIODevice::ReadOnly));
    const QString unsupported =
        QStringLiteral("Error|The file %1 holds a private key of a type that is not supported (ED25519). "
                       "Nothing was stored.");

    QTest::newRow("upper-case PEM") << "Server Certificate:" << "ca.PEM" << kCaPem.toUtf8() << kCaPem << QString();
    QTest::newRow("cer as text") << "Root Certificate:" << "root.cer" << kCaPem.toUtf8() << kCaPem << QString();
    QTest::newRow("cer as binary DER") << clientLabel(2) << "client.Cer" << binary.readAll()
                                       << QString::fromLatin1(binaryPem.readAll().trimmed()) << QString();
    QTest::newRow("Ed25519 certificate") << "Server Certificate:" << "ed.crt" << m_edCert
                                         << QString::fromLatin1(m_edCert.trimmed()) << QString();
    QTest::newRow("Ed25519 key") << "Server Key:" << "ed.key" << m_edKey << QString() << unsupported;
    QTest::newRow("Ed25519 key, binary") << "Server Key:" << "ed.key" << m_edKeyDer << QString() << unsupported;
    QTest::newRow("Ed25519 key, der") << "Server Key:" << "ed.der" << m_edKeyDer << QString() << unsupported;
    QTest::newRow("unknown extension")
        << "Root Certificate:" << "ca.txt" << kCaPem.toUtf8() << QString()
        << "Error|The file %1 is not a certificate or key file (*.der, *.pem, *.crt, *.cer, *.key). "
           "Nothing was stored.";
    QTest::newRow("endless device")
        << "Root Certificate:" << "zero.pem" << QByteArray("@zero") << QString()
        << "Error|The file %1 holds more than 4 MiB, more than any certificate or key. Nothing was stored.";
}

void TstIec61850Editor::pickedFileStoredOrRefused()
{
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (bytes == "@zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    const int contentRole = label == QLatin1String("Root Certificate:")     ? int(Role::RootCertificate)
                            : label == QLatin1String("Server Certificate:") ? int(Role::ServerCertificate)
                            : label == QLatin1String("Server Key:")         ? int(Role::ServerKey)
                                                                            : Role::clientCertificate(2);
    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    item->setData(QStringLiteral("old"), contentRole);
    auto *dlg = open(item);
    enableAllCertRows(dlg);
    QElapsedTimer timer;
    timer.start();
    ModalAnswer::Scoped answerer;
    pick(dlg, label, path);
    QVERIFY(timer.elapsed() < 5000);
    dlg->saveChanges();
    QCOMPARE(answerer.seen(), refusal.isEmpty() ? QStringList() : QStringList{refusal.arg(path)});
    QCOMPARE(item->data(contentRole).toString(), stored);
}

void TstIec61850Editor::binaryFileStoredAsPem_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("contentRole");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("keyPassword");
    QTest::addColumn<QString>("pem"); // fixture holding the expected text; empty: nothing stored

    // The DER fixtures and their PEM forms were made with openssl (x509, rsa -traditional,
    // ec, pkcs8 -topk8 -v2 aes-256-cbc) from one self-signed P-256 certificate and its key,
    // and a 1024-bit RSA key.
    QTest::newRow("certificate") << clientLabel(3) << Role::clientCertificate(3) << "binary.crt" << QString()
                                 << "binary-crt.pem";
    QTest::newRow("RSA key") << "Server Key:" << int(Role::ServerKey) << "binary-rsa.key" << QString()
                             << "binary-rsa-key.pem";
    QTest::newRow("EC key") << "Server Key:" << int(Role::ServerKey) << "binary-ec.key" << QString()
                            << "binary-ec-key.pem";
    QTest::newRow("encrypted EC key") << "Server Key:" << int(Role::ServerKey) << "binary-ec-encrypted.key"
                                      << "kp" << "binary-ec-key.pem";
    QTest::newRow("encrypted key without its password") << "Server Key:" << int(Role::ServerKey)
                                                        << "binary-ec-encrypted.key" << QString() << QString();
    QTest::newRow("random bytes") << "Root Certificate:" << int(Role::RootCertificate) << "random.crt" << QString()
                                  << QString();
}

void TstIec61850Editor::binaryFileStoredAsPem()
{
    QFETCH(QString, label);
    QFETCH(int, contentRole);
    QFETCH(QString, file);
    QFETCH(QString, keyPassword);
    QFETCH(QString, pem);

    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    auto *dlg = open(item);
    enableAllCertRows(dlg);
    field<QLineEdit>(dlg, "Server Key Password:")->setText(keyPassword);
    const QString path = fixture(file);
    ModalAnswer::Scoped answerer;
    pick(dlg, label, path);
    dlg->saveChanges();

    const QString stored = item->data(contentRole).toString();
    const QString converted = "The file " + path + " holds a binary (DER) certificate or key; its PEM text is stored.";
    if (pem.isEmpty()) {
        QCOMPARE(stored, QString());
        QCOMPARE(answerer.seen(), QStringList{"Error|The file " + path
                                              + " is neither text nor a DER certificate or key (an encrypted key "
                                                "needs its Server Key Password). Nothing was stored."});
        QVERIFY(!messages().contains(converted));
        return;
    }
    QCOMPARE(answerer.seen(), QStringList());
    QVERIFY(messages().contains(converted));
    QFile expectedFile(fixture(pem));
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    const QByteArray expected = expectedFile.readAll().trimmed();
    if (keyPassword.isEmpty()) {
        QCOMPARE(stored, QString::fromLatin1(expected));
        return;
    }
    // Kept under its password, as a PEM file of the same key would be.
    QVERIFY(stored.contains(QStringLiteral("ENCRYPTED")));
    const QSslKey key(stored.toLatin1(), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, keyPassword.toUtf8());
    QVERIFY(!key.isNull());
    QCOMPARE(key, QSslKey(expected, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey));
}

void TstIec61850Editor::saveWritesEveryRole()
{
    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    auto *dlg = open(item);
    field<QLineEdit>(dlg, "Port:")->setText(QStringLiteral("2404"));
    field<QComboBox>(dlg, "Authentication:")->setCurrentText(QStringLiteral("Password"));
    field<QLineEdit>(dlg, "Password:")->setText(QStringLiteral("s3cret"));
    field<QCheckBox>(dlg, "Enable GoosePublishing:")->setChecked(false);
    field<QCheckBox>(dlg, "Enable SSL:")->setChecked(true);
    field<QLineEdit>(dlg, "Server Key Password:")->setText(QStringLiteral("kp"));
    field<QCheckBox>(dlg, "IsVerifyClientCert:")->setChecked(true);
    pick(dlg, "Root Certificate:", fixture("ca.der"));
    pick(dlg, "Server Certificate:", fixture("client.crt"));
    pick(dlg, "Server Key:", fixture("server.key"));
    pick(dlg, clientLabel(2), fixture("ca.pem"));

    button(dlg, QStringLiteral("Save"))->click();

    QCOMPARE(item->text(), QStringLiteral("IEC61850"));
    QCOMPARE(item->data(Role::ServiceProtocol).toString(), QStringLiteral("IEC61850"));
    QCOMPARE(item->data(Role::ServicePort).toString(), QStringLiteral("2404"));
    QCOMPARE(item->data(Role::Authentication).toString(), QObject::tr("Password"));
    QCOMPARE(item->data(Role::Password).toString(), QStringLiteral("s3cret"));
    QCOMPARE(item->data(Role::ServerKeyPassword).toString(), QStringLiteral("kp"));
    QCOMPARE(item->data(Role::EnableGoosePublishing), QVariant(false));
    QCOMPARE(item->data(Role::EnableSSL), QVariant(true));
    QCOMPARE(item->data(Role::IsVerifyClientCert), QVariant(true));
    QCOMPARE(item->data(Role::RootCertificatePath).toString(), fixture("ca.der"));
    QCOMPARE(item->data(Role::RootCertificate).toString(), kCaDerBase64);
    QCOMPARE(item->data(Role::ServerCertificatePath).toString(), fixture("client.crt"));
    QCOMPARE(item->data(Role::ServerCertificate).toString(), kClientCrt);
    QCOMPARE(item->data(Role::ServerKeyPath).toString(), fixture("server.key"));
    QCOMPARE(item->data(Role::ServerKey).toString(), kServerKey);
    for (int n = 1; n <= 10; ++n) {
        const bool chosen = n == 2;
        QCOMPARE(item->data(Role::clientCertificatePath(n)).toString(), chosen ? fixture("ca.pem") : QString());
        QCOMPARE(item->data(Role::clientCertificate(n)).toString(), chosen ? kCaPem : QString());
        // Written, not merely left unset.
        QVERIFY(item->data(Role::clientCertificate(n)).isValid());
    }
    QCOMPARE(messages(), QStringList{"The Standard OpcUa 'IEC61850' is saved successfully."});
    // Save leaves the dialog open.
    QCOMPARE(dlg->result(), 0);
}

void TstIec61850Editor::savedServiceInProjectFile_data()
{
    QTest::addColumn<bool>("ssl");
    QTest::newRow("ssl off, password") << false;
    QTest::newRow("ssl on, client certificates") << true;
}

void TstIec61850Editor::savedServiceInProjectFile()
{
    QFETCH(bool, ssl);

    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    auto *dlg = open(item);
    field<QComboBox>(dlg, "Authentication:")->setCurrentText(QStringLiteral("Password"));
    field<QLineEdit>(dlg, "Password:")->setText(QStringLiteral("pw"));
    enableAllCertRows(dlg);
    field<QLineEdit>(dlg, "Server Key Password:")->setText(QStringLiteral("kp"));
    pick(dlg, "Root Certificate:", fixture("ca.pem"));
    pick(dlg, "Server Key:", fixture("server.key"));
    pick(dlg, clientLabel(10), fixture("ca.der"));
    // Certificates chosen earlier stay in the record when SSL is switched off again.
    field<QCheckBox>(dlg, "Enable SSL:")->setChecked(ssl);
    dlg->saveChanges();

    const QJsonArray services = ProjectJson::buildProjectJson(m_project).value(Key::Services).toArray();
    QCOMPARE(services.size(), 1);
    const QJsonObject service = services.at(0).toObject();
    QCOMPARE(service.value("name").toString(), QStringLiteral("IEC61850"));
    QCOMPARE(service.value("protocol").toString(), QStringLiteral("IEC61850"));
    QCOMPARE(service.value("port").toString(), QStringLiteral("102"));
    QCOMPARE(service.value("enableGoosePublishing").toString(), QStringLiteral("true"));
    QCOMPARE(service.value("enableSSL").toString(), ssl ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(service.value("isVerifyClientCert").toString(), QStringLiteral("true"));

    QJsonObject expected;
    if (!ssl) {
        expected.insert("authentication", "1");
        expected.insert("password", "pw");
    } else {
        expected.insert("rootCertificate", kCaPem);
        expected.insert("rootCertificatePath", fixture("ca.pem"));
        expected.insert("serverCertificate", "");
        expected.insert("serverCertificatePath", "");
        expected.insert("serverKey", kServerKey);
        expected.insert("serverKeyPath", fixture("server.key"));
        expected.insert("serverKeyPassword", "kp");
        for (int n = 1; n <= 10; ++n) {
            expected.insert(Key::clientCertificate(n), n == 10 ? kCaDerBase64 : QString());
            expected.insert(Key::clientCertificatePath(n), n == 10 ? fixture("ca.der") : QString());
        }
    }
    QCOMPARE(service.value("extendedParameters").toObject(), expected);
}

void TstIec61850Editor::pathMismatchEmptiesSlot_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("pathRole");
    QTest::addColumn<int>("contentRole");
    QTest::addColumn<QString>("warning");

    QTest::newRow("certificate") << "Server Certificate:" << Role::ServerCertificatePath
                                 << Role::ServerCertificate << kCertMismatch;
    QTest::newRow("key") << "Server Key:" << Role::ServerKeyPath << Role::ServerKey << kKeyMismatch;
}

void TstIec61850Editor::pathMismatchEmptiesSlot()
{
    QFETCH(QString, label);
    QFETCH(int, pathRole);
    QFETCH(int, contentRole);
    QFETCH(QString, warning);

    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    auto *dlg = open(item);
    enableAllCertRows(dlg);
    pick(dlg, "Root Certificate:", fixture("ca.pem"));
    pick(dlg, label, fixture("server.key"));
    // Not possible by typing; stands for a path that no longer matches what was read.
    row(dlg, label).pathEdit->setText(fixture("client.crt"));
    {
        ModalAnswer::Scoped answerer;
        dlg->saveChanges();
        QCOMPARE(answerer.seen(), QStringList{warning});
    }
    QCOMPARE(item->data(pathRole).toString(), QString());
    QCOMPARE(item->data(contentRole).toString(), QString());
    QCOMPARE(item->data(Role::RootCertificate).toString(), kCaPem);
}

void TstIec61850Editor::saveRefusesUnacceptableField_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<bool>("saved");

    // Text set into a field stands for what a record or a paste may bring: the validator
    // never sees it, and keystrokes alone leave intermediate text such as "-".
    QTest::newRow("port above range") << "Port:" << "99999" << false << false;
    QTest::newRow("port with group separator") << "Port:" << "1,024" << false << false;
    QTest::newRow("port minus only") << "Port:" << "-" << false << false;
    QTest::newRow("port -1") << "Port:" << "-1" << false << true;
    QTest::newRow("port empty") << "Port:" << "" << false << true;
    const QString cjk = QString::fromUtf8("密码");
    QTest::newRow("password in use") << "Password:" << cjk << false << false;
    QTest::newRow("password not in use under TLS") << "Password:" << cjk << true << true;
    QTest::newRow("key password in use") << "Server Key Password:" << cjk << true << false;
    QTest::newRow("key password not in use") << "Server Key Password:" << cjk << false << true;
}

void TstIec61850Editor::saveRefusesUnacceptableField()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, ssl);
    QFETCH(bool, saved);

    QStandardItem *item = addService(QStringLiteral("IEC61850"));
    item->setData(QObject::tr("Password"), Role::Authentication);
    auto *dlg = open(item);
    field<QCheckBox>(dlg, "Enable SSL:")->setChecked(ssl);
    field<QLineEdit>(dlg, label)->setText(text);
    const QMap<int, QVariant> before = recordOf(item);

    ModalAnswer::Scoped answerer;
    button(dlg, QStringLiteral("Save"))->click();

    if (saved) {
        QCOMPARE(answerer.seen(), QStringList());
        QCOMPARE(item->data(label == QLatin1String("Port:") ? Role::ServicePort
                            : label == QLatin1String("Password:") ? Role::Password : Role::ServerKeyPassword)
                     .toString(),
                 text);
        return;
    }
    const QString name = label.chopped(1);
    QCOMPARE(answerer.seen(), QStringList{fieldWarning(name)});
    QCOMPARE(recordOf(item), before);
    QVERIFY(messages().isEmpty());
}

void TstIec61850Editor::mainWindowOpensAndRepoints()
{
    QFile log(QCoreApplication::applicationDirPath() + QStringLiteral("/ORVANELOG.log"));
    const qint64 logStart = log.exists() ? log.size() : 0;

    CMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(QDir(m_workDir.path()).mkpath(QStringLiteral("a")));
    QVERIFY(QDir(m_workDir.path()).mkpath(QStringLiteral("b")));
    w.handleProjectCreated(QStringLiteral("First"), m_workDir.filePath(QStringLiteral("a")), QString());
    w.handleProjectCreated(QStringLiteral("Second"), m_workDir.filePath(QStringLiteral("b")), QString());
    QStandardItem *first = w.projectModel()->item(0)->child(1)->child(0);
    QStandardItem *second = w.projectModel()->item(1)->child(1)->child(0);
    QVERIFY(first && second);
    QCOMPARE(first->text(), QStringLiteral("IEC61850"));
    QVERIFY(!second->data(Role::ServicePort).isValid());

    auto clickItem = [&w](QStandardItem *item) {
        QTreeView *view = w.projectView();
        view->scrollTo(item->index());
        const QRect rect = view->visualRect(item->index());
        QVERIFY(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    };
    const QString title = QObject::tr("Edit Service");

    clickItem(first);
    ads::CDockWidget *dock = w.findEditDock(title);
    QVERIFY(dock);
    QPointer<ServiceIEC61850EditDialog> dlg = qobject_cast<ServiceIEC61850EditDialog *>(dock->widget());
    QVERIFY(dlg);
    QCOMPARE(first->data(Role::ServicePort).toString(), QStringLiteral("102"));
    QVERIFY(!second->data(Role::ServicePort).isValid());

    // The other project's service re-uses the dock and its editor.
    first->setData(QStringLiteral("kept"), Role::Password);
    clickItem(second);
    QCOMPARE(w.findEditDock(title), dock);
    QCOMPARE(qobject_cast<ServiceIEC61850EditDialog *>(dock->widget()), dlg.data());
    QCOMPARE(second->data(Role::ServicePort).toString(), QStringLiteral("102"));
    QCOMPARE(field<QLineEdit>(dlg, "Password:")->text(), QString());

    // Save writes the item now shown and leaves the dock open.
    field<QLineEdit>(dlg, "Password:")->setText(QStringLiteral("new"));
    button(dlg, QStringLiteral("Save"))->click();
    QCOMPARE(second->data(Role::Password).toString(), QStringLiteral("new"));
    QCOMPARE(first->data(Role::Password).toString(), QStringLiteral("kept"));
    QVERIFY(w.messageEditor()->toPlainText().contains("The Standard OpcUa 'IEC61850' is saved successfully."));
    QCOMPARE(w.findEditDock(title), dock);

    // Cancel closes the dock and the editor with it.
    button(dlg, QStringLiteral("Cancel"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.findEditDock(title), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg, 2000);

    QCOMPARE(ownLogLines(log, logStart), (QStringList{"new-nuilt", "replace", "save", "destroyed"}));
}

QTEST_MAIN(TstIec61850Editor)
#include "tst_iec61850editor.moc"
