// The project document without the window: the serialiser against hand-written golden files,
// the loaders and the merge, and what wrong-typed input does.

#include "core/project/Dlt645Catalogue.h"
#include "core/project/ItemRecord.h"
#include "core/project/ProjectFileIo.h"
#include "core/project/ProjectJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <functional>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif
#include <tuple>

using RoleTexts = QMap<int, QString>;
using PathValues = QMap<QString, QJsonValue>;
Q_DECLARE_METATYPE(RoleTexts)
Q_DECLARE_METATYPE(PathValues)
using Builder = std::function<void(QStandardItemModel &)>;
Q_DECLARE_METATYPE(Builder)

namespace {

QByteArray golden(const QString &name)
{
    QFile file(QStringLiteral(ORVANE_TEST_DATA_DIR "/projectfile/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return file.readAll();
}

QJsonObject goldenObject(const QString &name)
{
    return QJsonDocument::fromJson(golden(name)).object();
}

QString trQ(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

void set(QStandardItem *item, int role, const QVariant &value)
{
    item->setData(value, role);
}

// A project laid out as the workspace lays it out: the four folders in their fixed order.
struct ProjectBuilder
{
    QStandardItem *project;
    QStandardItem *standard;
    QStandardItem *service;
    QStandardItem *box;
    QStandardItem *data;

    ProjectBuilder(QStandardItemModel &model, const QString &name, const QString &description,
                   const QString &dir = QStringLiteral("/projects"))
    {
        project = new QStandardItem(name);
        set(project, Role::ProjectPath, dir);
        set(project, Role::ProjectDescription, description);
        model.appendRow(project);
        for (QStandardItem **folder : {&standard, &service, &box, &data}) {
            static const QStringList names{Folder::Standard, Folder::Service, Folder::Box,
                                           Folder::Data};
            *folder = new QStandardItem(names.at(project->rowCount()));
            project->appendRow(*folder);
        }
    }

    QStandardItem *add(QStandardItem *folder, const QString &name)
    {
        auto *item = new QStandardItem(name);
        folder->appendRow(item);
        return item;
    }
    QStandardItem *addStandard(const QString &name, const QString &protocol)
    {
        QStandardItem *item = add(standard, name);
        set(item, Role::Protocol, protocol);
        return item;
    }
    QStandardItem *addService(const QString &name, const QString &protocol)
    {
        QStandardItem *item = add(service, name);
        set(item, Role::ServiceProtocol, protocol);
        return item;
    }
    QStandardItem *addBox(const QString &name, const QString &ip)
    {
        QStandardItem *item = add(box, name);
        set(item, Role::BoxIp, ip);
        return item;
    }
    void addDataItem(const QString &name)
    {
        QStandardItem *item = add(data, name);
        set(item, Role::DataRows, QVariantList{QVariantMap{{QStringLiteral("name"), name}}});
        set(item, Role::DataDisplay, QStringLiteral("NoDisplay"));
    }
};

void setPointTable(QStandardItem *item, const PointTable &table)
{
    item->setData(QVariant::fromValue(table), Role::PointTable);
}

// ---- the fixture trees, one per golden file --------------------------------------------------

void buildModbusTcp(QStandardItemModel &model)
{
    ProjectBuilder p(model, QStringLiteral("Plant A"), QStringLiteral("Two PLCs on line 1"));
    QStandardItem *plc = p.addStandard(QStringLiteral("PLC-1"), QStringLiteral("Modbus"));
    set(plc, Role::Modbus, QStringLiteral("ModbusTCP"));
    set(plc, Role::ModbusIp, QStringLiteral("192.168.1.10"));
    set(plc, Role::ModbusPort, QStringLiteral("502"));
    set(plc, Role::ConnectionTimeout, QStringLiteral("3000"));
    set(plc, Role::CommunicationTimeout, QStringLiteral("1000"));
    set(plc, Role::KeepAlive, QStringLiteral("60"));
    set(plc, Role::CollectionInterval, QStringLiteral("500"));
    // Leftovers of the other mode never reach the file.
    set(plc, Role::SerialPort, QStringLiteral("COM1"));
    set(plc, Role::CommunicationTimeoutRtu, QStringLiteral("999"));
    set(plc, Role::RtsEnable, true);
    PointTable table;
    table.insert(QStringLiteral("Modbus-1"),
                 {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("ABCD"), true,
                   QStringLiteral("false")},
                  {QStringLiteral("40001"), QStringLiteral("Temperature"), QStringLiteral("float"),
                   QStringLiteral("2"), QStringLiteral("R")},
                  {QStringLiteral("40003"), QStringLiteral("Pressure"), QStringLiteral("float"),
                   QStringLiteral("2"), QStringLiteral("RW")}});
    table.insert(QStringLiteral("Modbus-2"),
                 {{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("DCBA"),
                   QStringLiteral("false"), true},
                  {QStringLiteral("0"), QStringLiteral("Pump on"), QStringLiteral("bool"),
                   QStringLiteral("1"), QStringLiteral("RW")}});
    setPointTable(plc, table);

    QStandardItem *iec = p.addService(QStringLiteral("IEC61850"), QStringLiteral("IEC61850"));
    set(iec, Role::ServicePort, QStringLiteral("102"));
    set(iec, Role::EnableGoosePublishing, true);
    set(iec, Role::EnableSSL, false);
    set(iec, Role::IsVerifyClientCert, QStringLiteral("false"));
    set(iec, Role::Authentication, trQ("Password"));
    set(iec, Role::Password, QStringLiteral("secret"));
    set(iec, Role::RootCertificate, QStringLiteral("not written without SSL"));
    p.addDataItem(QStringLiteral("PLC-1"));
}

void buildModbusRtu(QStandardItemModel &model)
{
    ProjectBuilder p(model, QStringLiteral("Plant B"), QString());
    QStandardItem *bus = p.addStandard(QStringLiteral("Meter bus"), QStringLiteral("Modbus"));
    set(bus, Role::Modbus, QStringLiteral("ModbusRTU"));
    set(bus, Role::SerialPort, QStringLiteral("COM2"));
    set(bus, Role::BaudRate, QStringLiteral("9600"));
    set(bus, Role::DataBit, QStringLiteral("8"));
    set(bus, Role::StopBit, QStringLiteral("1"));
    set(bus, Role::ParityBit, QStringLiteral("NONE"));
    set(bus, Role::RtsEnable, true);
    set(bus, Role::CommunicationTimeoutRtu, QStringLiteral("1500"));
    set(bus, Role::CommunicationGap, QStringLiteral("20"));
    set(bus, Role::CollectionInterval, QStringLiteral("1000"));
    set(bus, Role::CommunicationTimeout, QStringLiteral("7777"));
    set(bus, Role::ModbusIp, QStringLiteral("10.0.0.1"));
    PointTable table;
    table.insert(QStringLiteral("Modbus-1"),
                 {{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("BADC"), false,
                   QStringLiteral("true")},
                  {QStringLiteral("100"), QStringLiteral("Flow"), QStringLiteral("int16"),
                   QStringLiteral("1"), QStringLiteral("R")}});
    setPointTable(bus, table);

    QStandardItem *iec = p.addService(QStringLiteral("IEC61850"), QStringLiteral("IEC61850"));
    set(iec, Role::ServicePort, QStringLiteral("102"));
    set(iec, Role::EnableGoosePublishing, QStringLiteral("false"));
    set(iec, Role::EnableSSL, QStringLiteral("false"));
    set(iec, Role::IsVerifyClientCert, QStringLiteral("false"));
    set(iec, Role::Authentication, trQ("None"));
    set(iec, Role::Password, QStringLiteral("ignored without password authentication"));
}

void buildDlt645(QStandardItemModel &model)
{
    ProjectBuilder p(model, QStringLiteral("Substation"), QStringLiteral("Meters, both editions"));
    QStandardItem *meters = p.addStandard(QStringLiteral("Meters"), QStringLiteral("DLT645"));
    set(meters, Role::SerialPort, QStringLiteral("COM1"));
    set(meters, Role::BaudRate, QStringLiteral("2400"));
    set(meters, Role::DataBit, QStringLiteral("8"));
    set(meters, Role::StopBit, QStringLiteral("1"));
    set(meters, Role::ParityBit, QStringLiteral("EVEN"));
    set(meters, Role::RtsEnable, QStringLiteral("false"));
    set(meters, Role::CommunicationTimeout, QStringLiteral("2000"));
    set(meters, Role::CommunicationGap, QStringLiteral("-1"));
    set(meters, Role::CollectionInterval, QStringLiteral("2000"));
    PointTable table;
    table.insert(QStringLiteral("DLT645-1"),
                 {{QStringLiteral("AAAAAAAAAAAA"), QStringLiteral("DLT645_2007")},
                  {true, trQ("Positive active power rate of 4 electric energy"), QStringLiteral("E4")},
                  {false, trQ("Combination active power rate 4 electricity"), QString()},
                  {false, QString(), QString()},
                  {true, trQ("C-phase voltage"), QStringLiteral("Uc")}});
    table.insert(QStringLiteral("DLT645-2"),
                 {{QStringLiteral("000000000123"), QStringLiteral("DLT645_1997")},
                  {true, trQ("Reverse active total electrical energy"), QStringLiteral("Reverse")},
                  {false, trQ("Active constant of electric meter"), QString()},
                  {true, trQ("Combined active total electrical energy"), QStringLiteral("Combined")},
                  {true, trQ("A-phase current"), QStringLiteral("Ia")}});
    setPointTable(meters, table);

    QStandardItem *iec = p.addService(QStringLiteral("IEC61850"), QStringLiteral("IEC61850"));
    set(iec, Role::ServicePort, QStringLiteral("8102"));
    set(iec, Role::EnableGoosePublishing, false);
    set(iec, Role::EnableSSL, true);
    set(iec, Role::IsVerifyClientCert, false);
    set(iec, Role::RootCertificate,
        QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIBroot\n-----END CERTIFICATE-----\n"));
    set(iec, Role::RootCertificatePath, QStringLiteral("/certs/root.pem"));
    set(iec, Role::ServerCertificate,
        QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIBserver\n-----END CERTIFICATE-----\n"));
    set(iec, Role::ServerCertificatePath, QStringLiteral("/certs/server.crt"));
    set(iec, Role::ServerKey,
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEkey\n-----END PRIVATE KEY-----\n"));
    set(iec, Role::ServerKeyPath, QStringLiteral("/certs/server.key"));
    set(iec, Role::ServerKeyPassword, QStringLiteral("kp"));
    // With SSL on, password authentication and client certificates (not verified) stay out.
    set(iec, Role::Authentication, trQ("Password"));
    set(iec, Role::Password, QStringLiteral("pw"));
    set(iec, Role::clientCertificate(1), QStringLiteral("unverified"));
}

void buildClientCerts(QStandardItemModel &model)
{
    ProjectBuilder p(model, QStringLiteral("Secure"), QStringLiteral("TLS with client certificates"));
    QStandardItem *iec = p.addService(QStringLiteral("IEC61850"), QStringLiteral("IEC61850"));
    set(iec, Role::ServicePort, QStringLiteral("102"));
    set(iec, Role::EnableGoosePublishing, QStringLiteral("true"));
    set(iec, Role::EnableSSL, QStringLiteral("true"));
    set(iec, Role::IsVerifyClientCert, true);
    set(iec, Role::RootCertificate, QStringLiteral("root-pem"));
    set(iec, Role::RootCertificatePath, QStringLiteral("/certs/root.pem"));
    set(iec, Role::ServerCertificate, QStringLiteral("server-pem"));
    set(iec, Role::ServerCertificatePath, QStringLiteral("/certs/server.pem"));
    set(iec, Role::ServerKey, QStringLiteral("key-pem"));
    set(iec, Role::ServerKeyPath, QStringLiteral("/certs/server.key"));
    for (int n = 1; n <= 3; ++n) {
        set(iec, Role::clientCertificate(n), QStringLiteral("client-%1-pem").arg(n));
        set(iec, Role::clientCertificatePath(n), QStringLiteral("/certs/client %1.der").arg(n));
    }
}

void buildBoxes(QStandardItemModel &model)
{
    ProjectBuilder p(model, QStringLiteral("Two boxes"),
                     QString::fromUtf8("Zwei Boxen \u2013 \u4e24\u4e2a\u76d2\u5b50"));
    p.addService(QStringLiteral("IEC61850"), QStringLiteral("IEC61850"));
    QStandardItem *other = p.addService(QStringLiteral("Other"), QStringLiteral("MQTT"));
    set(other, Role::ServicePort, QStringLiteral("1883"));

    QStandardItem *a = p.addBox(QStringLiteral("Box-A"), QStringLiteral("192.168.0.50"));
    const QStringList aValues{
        QStringLiteral("192.168.0.50"), QStringLiteral("255.255.255.0"),
        QStringLiteral("192.168.0.1"), QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4"),
        QStringLiteral("Disabled"), QStringLiteral("10.1.0.20"), QStringLiteral("255.255.0.0"),
        QStringLiteral("10.1.0.1"), QStringLiteral("1.1.1.1"), QStringLiteral("1.0.0.1"),
        QStringLiteral("on"), QStringLiteral("station"), QStringLiteral("Werk-Halle 2"),
        QStringLiteral("wpa \"pass\""), QStringLiteral("Enable"), QStringLiteral("172.16.0.9"),
        QStringLiteral("255.255.255.0"), QStringLiteral("172.16.0.1"), QStringLiteral("9.9.9.9"),
        QStringLiteral("149.112.112.112"), QStringLiteral("on")};
    for (int i = 0; i < aValues.size(); ++i)
        set(a, Role::LanIp + i, aValues.at(i));
    // Model, AT commands, NTP server and box time are not part of the file.
    set(a, Role::BoxModel, QStringLiteral("Orvane 610"));
    set(a, Role::At1, QStringLiteral("AT+CGDCONT"));
    set(a, Role::NtpServer, QStringLiteral("pool.ntp.org"));
    set(a, Role::BoxTime, QStringLiteral("2024-01-01 00:00:00"));

    QStandardItem *b = p.addBox(QStringLiteral("Box-B"), QStringLiteral("192.168.0.51"));
    set(b, Role::LanIp, QStringLiteral("192.168.0.51"));
    set(b, Role::WanDhcp, QStringLiteral("Enable"));
    set(b, Role::WifiOnOff, QStringLiteral("off"));
    set(b, Role::LteOnOff, QStringLiteral("off"));
    p.addDataItem(QStringLiteral("Box-A live"));
}


QByteArray saveFirstProject(const QStandardItemModel &model)
{
    return QJsonDocument(ProjectJson::buildProjectJson(model.item(0))).toJson();
}

// Everything a model holds, as text: item texts, whether an icon is set, every stored role
// (point tables spelled out), depth first. Two models load "the same" iff their dumps match.
QString dumpItem(const QStandardItemModel &model, const QStandardItem *item, int depth)
{
    QString out = QString(depth * 2, QLatin1Char(' ')) + item->text()
                  + (item->icon().isNull() ? QString() : QStringLiteral(" [icon]")) + QLatin1Char('\n');
    const QMap<int, QVariant> roles = model.itemData(item->index());
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.key() == Qt::DecorationRole || it.key() == Qt::DisplayRole)
            continue;
        QString value;
        if (it.value().userType() == qMetaTypeId<PointTable>()) {
            const PointTable table = it.value().value<PointTable>();
            for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
                value += entry.key() + QLatin1Char(':');
                for (const QVariantList &row : entry.value()) {
                    QStringList cells;
                    for (const QVariant &cell : row)
                        cells << cell.toString();
                    value += QLatin1Char('[') + cells.join(QLatin1Char('|')) + QLatin1Char(']');
                }
                value += QLatin1Char(' ');
            }
        } else {
            value = it.value().toString();
        }
        out += QString(depth * 2 + 2, QLatin1Char(' ')) + QString::number(it.key()) + QLatin1Char('=')
               + value + QLatin1Char('\n');
    }
    for (int i = 0; i < item->rowCount(); ++i)
        out += dumpItem(model, item->child(i), depth + 1);
    return out;
}

QString dumpModel(const QStandardItemModel &model)
{
    QString out;
    for (int i = 0; i < model.rowCount(); ++i)
        out += dumpItem(model, model.item(i), 0);
    return out;
}

QString loadedDump(const QJsonObject &root)
{
    QStandardItemModel model;
    ProjectJson::loadProjectIntoModel(&model, root, QStringLiteral("/from"));
    return dumpModel(model);
}

// Replaces every scalar of a document: strings by `text`, everything else by `number`.
QJsonValue mapScalars(const QJsonValue &value, const QJsonValue &text, const QJsonValue &number)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = mapScalars(it.value(), text, number);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            array[i] = mapScalars(array.at(i), text, number);
        return array;
    }
    return value.isString() ? text : number;
}

// Sets (or with an undefined value removes) the value at "a/0/b".
QJsonValue replaceAt(const QJsonValue &node, QStringList path, const QJsonValue &replacement)
{
    const QString head = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = head.toInt();
        array[index] = path.isEmpty() ? replacement : replaceAt(array.at(index), path, replacement);
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty()) {
        if (replacement.isUndefined())
            object.remove(head);
        else
            object.insert(head, replacement);
    } else {
        object.insert(head, replaceAt(object.value(head), path, replacement));
    }
    return object;
}

QJsonValue valueAt(QJsonValue node, const QString &path)
{
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (node.isArray()) {
            const QJsonArray array = node.toArray();
            const int index = part.toInt();
            node = index < array.size() ? array.at(index) : QJsonValue(QJsonValue::Undefined);
        } else {
            node = node.toObject().value(part);
        }
    }
    return node;
}

// Maps a source text of context "QObject" to a different text, as a catalogue would.
class FakeCatalogue : public QTranslator
{
public:
    QHash<QString, QString> texts;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        return texts.value(QString::fromUtf8(sourceText));
    }
};

} // namespace

class TestProjectJson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerItemRecordTypes(); }

    void catalogue();
    void translatedNamesAreMatched();

    void savesGoldenBytes_data();
    void savesGoldenBytes();
    void reloadThenSaveGivesSameBytes_data();
    void reloadThenSaveGivesSameBytes();
    void buildIsPureAndMinimal();
    void fileBytesEqualQJsonDocumentOutput();

    void valueForms_data();
    void valueForms();
    void pointTableKeysAreRenumberedInStringOrder();

    void mergeUpdatesInPlaceAndRemovesNothing();
    void mergeFindsFoldersByText();
    void newProjectTakesFileDirectory();
    void sameNamesStayApart();

    void fileIo();
    void loadProjectFileStages_data();
    void loadProjectFileStages();
    void boundedRead_data();
    void boundedRead();
    void fullDiskKeepsPreviousFile_data();
    void fullDiskKeepsPreviousFile();

    void wrongScalarTypesReadAsEmpty_data();
    void wrongScalarTypesReadAsEmpty();
    void swappedContainersReadAsMissing_data();
    void swappedContainersReadAsMissing();
};

void TestProjectJson::catalogue()
{
    using namespace Dlt645Catalogue;
    const QVector<Dlt645CatalogueEntry> &all = entries();
    QCOMPARE(all.size(), 44);
    QCOMPARE(sourceNames(Edition::V2007).size(), 44);
    QCOMPARE(sourceNames(Edition::V1997).size(), 30);

    // Order of the editor's rows, spot-checked at the edges and at the 1997 gaps.
    const QStringList v2007 = sourceNames(Edition::V2007);
    QCOMPARE(v2007.first(), QStringLiteral("Positive active power rate of 4 electric energy"));
    QCOMPARE(v2007.at(4), QStringLiteral("Combination active power rate 4 electricity"));
    QCOMPARE(v2007.at(21), QStringLiteral("Positive active total electrical energy"));
    QCOMPARE(v2007.last(), QStringLiteral("C-phase voltage"));
    const QStringList v1997 = sourceNames(Edition::V1997);
    QCOMPARE(v1997.at(3), QStringLiteral("Positive active power rate of 1 electric energy"));
    QCOMPARE(v1997.at(4), QStringLiteral("Reactive constant of electric meter"));
    QCOMPARE(v1997.at(7), QStringLiteral("Total reactive energy in the first quadrant"));
    QCOMPARE(v1997.at(12), QStringLiteral("Instantaneous total reactive power"));
    QCOMPARE(v1997.last(), QStringLiteral("C-phase voltage"));
    for (const QString &name : v1997)
        QVERIFY(v2007.contains(name));

    // Every code is unique across both editions and finds its own entry.
    QSet<QString> codes;
    for (int i = 0; i < all.size(); ++i) {
        const QString c2007 = QString::fromLatin1(all[i].code2007);
        QVERIFY(!codes.contains(c2007));
        codes.insert(c2007);
        QCOMPARE(indexOfCode(c2007), i);
        if (all[i].in1997()) {
            const QString c1997 = QString::fromLatin1(all[i].code1997);
            QVERIFY(!codes.contains(c1997));
            codes.insert(c1997);
            QCOMPARE(indexOfCode(c1997), i);
            QVERIFY(all[i].format1997 != nullptr);
        }
    }
    QCOMPARE(indexOfCode(QString()), -1);
    QCOMPARE(indexOfCode(QStringLiteral("9010 ")), -1);

    const int reverse = indexOfCode(QStringLiteral("00020000"));
    QCOMPARE(QString::fromLatin1(all[reverse].format1997), QStringLiteral("XXXXXX.XX "));
    const int combined = indexOfTranslatedName(QStringLiteral("Combined active total electrical energy"),
                                               Edition::V2007);
    QCOMPARE(QString::fromLatin1(all[combined].code2007), QStringLiteral("00000000"));
    QCOMPARE(indexOfTranslatedName(QStringLiteral("Combined active total electrical energy"),
                                   Edition::V1997),
             -1);
}

void TestProjectJson::translatedNamesAreMatched()
{
    // Rows hold the name in the language in use: the writer must compare translated texts,
    // and the loader must hand back translated texts.
    FakeCatalogue catalogue;
    catalogue.texts.insert(QStringLiteral("A-phase current"), QString::fromUtf8("A\u76f8\u7535\u6d41"));
    catalogue.texts.insert(QStringLiteral("Password"), QString::fromUtf8("\u5bc6\u7801"));
    QCoreApplication::installTranslator(&catalogue);
    const QString translated = QString::fromUtf8("A\u76f8\u7535\u6d41");

    QStandardItemModel model;
    ProjectBuilder p(model, QStringLiteral("P"), QString());
    QStandardItem *meters = p.addStandard(QStringLiteral("M"), QStringLiteral("DLT645"));
    PointTable table;
    table.insert(QStringLiteral("DLT645-1"),
                 {{QStringLiteral("1"), QStringLiteral("DLT645_1997")},
                  {true, translated, QStringLiteral("translated")},
                  {true, QStringLiteral("A-phase current"), QStringLiteral("source")}});
    setPointTable(meters, table);
    QStandardItem *iec = p.addService(QStringLiteral("IEC61850"), QStringLiteral("IEC61850"));
    set(iec, Role::EnableSSL, QStringLiteral("false"));
    set(iec, Role::Authentication, QString::fromUtf8("\u5bc6\u7801"));

    const QJsonObject root = ProjectJson::buildProjectJson(p.project);
    QCOMPARE(valueAt(root, QStringLiteral("standards/0/datas/0/datas/0/addr")), QJsonValue(QStringLiteral("B621")));
    QVERIFY(valueAt(root, QStringLiteral("standards/0/datas/0/datas/1/addr")).isUndefined());
    QCOMPARE(valueAt(root, QStringLiteral("services/0/extendedParameters/authentication")),
             QJsonValue(QStringLiteral("1")));

    QStandardItem loaded;
    ProjectJson::loadStandardRecord(root.value(Key::Standards).toArray().at(0).toObject(), &loaded);
    const PointTable back = loaded.data(Role::PointTable).value<PointTable>();
    QCOMPARE(back.value(QStringLiteral("DLT645-1")).value(1).value(1).toString(), translated);
    QStandardItem service;
    ProjectJson::loadServiceRecord(root.value(Key::Services).toArray().at(0).toObject(), &service);
    QCOMPARE(service.data(Role::Authentication).toString(), QString::fromUtf8("\u5bc6\u7801"));

    QCoreApplication::removeTranslator(&catalogue);
}

void TestProjectJson::savesGoldenBytes_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("goldenFile");
    QTest::newRow("Modbus TCP, two slaves") << Builder(buildModbusTcp) << QStringLiteral("modbus_tcp.json");
    QTest::newRow("Modbus RTU") << Builder(buildModbusRtu) << QStringLiteral("modbus_rtu.json");
    QTest::newRow("DL/T 645, 2007 and 1997 meters; SSL on") << Builder(buildDlt645)
                                                            << QStringLiteral("dlt645.json");
    QTest::newRow("SSL on with client certificates") << Builder(buildClientCerts)
                                                     << QStringLiteral("iec61850_client_certs.json");
    QTest::newRow("two boxes") << Builder(buildBoxes) << QStringLiteral("boxes.json");
}

void TestProjectJson::savesGoldenBytes()
{
    QFETCH(Builder, build);
    QFETCH(QString, goldenFile);
    QStandardItemModel model;
    build(model);
    QCOMPARE(QString::fromUtf8(saveFirstProject(model)), QString::fromUtf8(golden(goldenFile)));
    QCOMPARE(QString::fromUtf8(ProjectJson::projectFileBytes(model.item(0))),
             QString::fromUtf8(golden(goldenFile)));
}

void TestProjectJson::reloadThenSaveGivesSameBytes_data()
{
    QTest::addColumn<QString>("goldenFile");
    QTest::addColumn<QString>("expectedFile");
    for (const char *name : {"modbus_tcp.json", "modbus_rtu.json", "iec61850_client_certs.json",
                             "boxes.json", "dlt645_reloaded.json"})
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(name);
    // The 1997 meter's row naming a 2007-only item has no code in the file, loads with an
    // empty item and is dropped by the next save.
    QTest::newRow("dlt645.json") << QStringLiteral("dlt645.json") << QStringLiteral("dlt645_reloaded.json");
}

void TestProjectJson::reloadThenSaveGivesSameBytes()
{
    QFETCH(QString, goldenFile);
    QFETCH(QString, expectedFile);
    QStandardItemModel model;
    const ProjectJson::LoadOutcome outcome =
        ProjectJson::loadProjectIntoModel(&model, goldenObject(goldenFile), QStringLiteral("/dir"));
    QVERIFY(outcome.createdProject);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(outcome.project, model.item(0));
    QCOMPARE(QString::fromUtf8(saveFirstProject(model)), QString::fromUtf8(golden(expectedFile)));
}

void TestProjectJson::buildIsPureAndMinimal()
{
    QStandardItemModel model;
    buildDlt645(model);
    const QString before = dumpModel(model);
    ProjectJson::buildProjectJson(model.item(0));
    QCOMPARE(dumpModel(model), before);

    // A bare project item: name and description only; a null item: an empty object.
    QStandardItem bare(QStringLiteral("Bare"));
    const QJsonObject root = ProjectJson::buildProjectJson(&bare);
    QCOMPARE(root.keys(), (QStringList{QStringLiteral("description"), QStringLiteral("name")}));
    QVERIFY(ProjectJson::buildProjectJson(nullptr).isEmpty());

    // An entry without its header row, and rows shorter than their columns, are survivable.
    QStandardItemModel odd;
    ProjectBuilder p(odd, QStringLiteral("Odd"), QString());
    PointTable headless;
    headless.insert(QStringLiteral("DLT645-1"), {});
    headless.insert(QStringLiteral("DLT645-2"), {{QStringLiteral("1")}, {true}});
    setPointTable(p.addStandard(QStringLiteral("D"), QStringLiteral("DLT645")), headless);
    PointTable shortRows;
    shortRows.insert(QStringLiteral("Modbus-1"), {{}, {QStringLiteral("1")}});
    setPointTable(p.addStandard(QStringLiteral("M"), QStringLiteral("Modbus")), shortRows);
    const QJsonObject oddRoot = ProjectJson::buildProjectJson(p.project);
    QCOMPARE(valueAt(oddRoot, QStringLiteral("standards/0/datas/0/protocolVersion")), QJsonValue(2));
    QCOMPARE(valueAt(oddRoot, QStringLiteral("standards/0/datas/1/datas")), QJsonValue(QJsonArray()));
    QCOMPARE(valueAt(oddRoot, QStringLiteral("standards/1/datas/0/datas/0/addr")), QJsonValue(QStringLiteral("1")));
    QCOMPARE(valueAt(oddRoot, QStringLiteral("standards/1/datas/0/datas/0/name")), QJsonValue(QString()));
}

void TestProjectJson::fileBytesEqualQJsonDocumentOutput()
{
    // The saved bytes are written straight from the tree; random trees with every awkward
    // text (controls, quotes, non-ASCII, surrogate pairs and lone halves) must come out
    // exactly as QJsonDocument prints the built object.
    QRandomGenerator random(20240611);
    const QVector<QString> pieces{
        QStringLiteral("plain"), QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("/"),
        QString(QChar(0)), QStringLiteral("\x01\x1f\x7f"), QStringLiteral("\b\f\n\r\t"),
        QString::fromUtf8("\u00e9\u07ff\u0800\u4e2d\uffff\ufffe"), QString::fromUtf8("\U0001F600"),
        QString(QChar(0xd800)), QString(QChar(0xdc00)), QString(QChar(0xdbff)) + QStringLiteral("x"),
        QString(), QStringLiteral(" "), QStringLiteral("true"), QStringLiteral("DLT645_2007"),
        trQ("A-phase current"), trQ("Combined active total electrical energy")};
    auto text = [&] {
        QString out;
        for (int n = random.bounded(4); n > 0; --n)
            out += pieces.at(random.bounded(pieces.size()));
        return out;
    };
    auto cellValue = [&]() -> QVariant {
        switch (random.bounded(4)) {
        case 0: return random.bounded(2) == 1;
        case 1: return random.bounded(1000);
        default: return text();
        }
    };
    const QStringList folderTexts{Folder::Standard, Folder::Service, Folder::Box, Folder::Data,
                                  QStringLiteral("Other")};
    const QStringList protocols{QStringLiteral("DLT645"), QStringLiteral("Modbus"), QString(), QStringLiteral("X")};
    const QStringList modes{QStringLiteral("ModbusTCP"), QStringLiteral("ModbusRTU"), QString()};
    const QStringList flags{QStringLiteral("true"), QStringLiteral("false"), QString()};

    for (int round = 0; round < 300; ++round) {
        QStandardItemModel model;
        auto *project = new QStandardItem(text());
        set(project, Role::ProjectDescription, text());
        model.appendRow(project);
        for (int f = random.bounded(6); f > 0; --f) {
            const QString folderText = folderTexts.at(random.bounded(folderTexts.size()));
            auto *folder = new QStandardItem(folderText);
            project->appendRow(folder);
            for (int i = random.bounded(4); i > 0; --i) {
                auto *item = new QStandardItem(text());
                folder->appendRow(item);
                for (int role = 256; role <= 460; ++role) {
                    if (random.bounded(3) == 0)
                        set(item, role, text());
                }
                if (folderText == Folder::Standard) {
                    set(item, Role::Protocol, protocols.at(random.bounded(protocols.size())));
                    set(item, Role::Modbus, modes.at(random.bounded(modes.size())));
                    set(item, Role::RtsEnable, flags.at(random.bounded(flags.size())));
                    PointTable table;
                    for (int e = random.bounded(4); e > 0; --e) {
                        QList<QVariantList> rows;
                        for (int r = random.bounded(5); r > 0; --r) {
                            QVariantList row;
                            for (int c = random.bounded(7); c > 0; --c)
                                row << cellValue();
                            if (rows.isEmpty() && random.bounded(2) == 1 && row.size() > 1)
                                row[1] = random.bounded(2) ? QStringLiteral("DLT645_2007") : QStringLiteral("DLT645_1997");
                            rows << row;
                        }
                        table.insert(text(), rows);
                    }
                    setPointTable(item, table);
                } else if (folderText == Folder::Service) {
                    set(item, Role::ServiceProtocol, random.bounded(4) ? QStringLiteral("IEC61850") : text());
                    set(item, Role::EnableSSL, flags.at(random.bounded(flags.size())));
                    set(item, Role::IsVerifyClientCert, flags.at(random.bounded(flags.size())));
                    set(item, Role::Authentication, random.bounded(2) ? trQ("Password") : trQ("None"));
                }
            }
        }
        const QByteArray expected = QJsonDocument(ProjectJson::buildProjectJson(project)).toJson();
        const QByteArray direct = ProjectJson::projectFileBytes(project);
        if (direct != expected) {
            int at = 0;
            while (at < direct.size() && at < expected.size() && direct.at(at) == expected.at(at))
                ++at;
            QFAIL(qPrintable(QStringLiteral("round %1 differs at byte %2:\n%3\n---\n%4")
                                 .arg(round).arg(at)
                                 .arg(QString::fromUtf8(expected.mid(qMax(0, at - 80), 160)),
                                      QString::fromUtf8(direct.mid(qMax(0, at - 80), 160)))));
        }
    }
    QCOMPARE(ProjectJson::projectFileBytes(nullptr), QJsonDocument(QJsonObject()).toJson());
}

// One element of the file loaded into an item that already holds "stale" in every role, then
// written back. `roles` lists texts expected after loading ("stale" = not touched); `resaved`
// lists values expected in the written object (undefined = key absent).
void TestProjectJson::valueForms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<RoleTexts>("roles");
    QTest::addColumn<PointTable>("table");
    QTest::addColumn<PathValues>("resaved");

    const QString stale = QStringLiteral("stale");
    const QJsonValue absent(QJsonValue::Undefined);
    auto s = [](const char *text) { return QString::fromUtf8(text); };
    auto j = [](const char *text) { return QJsonValue(QString::fromUtf8(text)); };
    const PointTable untouched; // the "stale" text held in 401 is not a table

    // Yes/no fields: "1" in the file is "true" in the record; anything else is "false".
    for (const auto &[file, record, back] : {std::tuple{"\"1\"", "true", "1"},
                                             std::tuple{"\"0\"", "false", "0"},
                                             std::tuple{"\"true\"", "false", "0"},
                                             std::tuple{"1", "false", "0"}}) {
        QTest::addRow("rtsEnable %s", file)
            << s("standard")
            << QByteArray("{\"name\":\"D\",\"protocol\":\"DLT645\",\"parameter\":{\"rtsEnable\":") + file + "}}"
            << RoleTexts{{Role::RtsEnable, s(record)}} << PointTable{}
            << PathValues{{s("parameter/rtsEnable"), j(back)}};
    }
    QTest::newRow("slave flags")
        << s("standard")
        << QByteArray(R"({"name":"M","protocol":"Modbus","modbus":"ModbusTCP","datas":[
               {"series":"1","stationNum":"1","byteOrder":"ABCD","startAddress0":"1","charReversed":"0",
                "datas":[{"addr":"1","name":"a","dataType":"int","length":"1","permissions":"R"}]},
               {"startAddress0":"0","charReversed":"1"},
               {"startAddress0":"yes","charReversed":1}]})")
        << RoleTexts{}
        << PointTable{{s("Modbus-1"), {{s("1"), s("1"), s("ABCD"), s("true"), s("false")},
                                       {s("1"), s("a"), s("int"), s("1"), s("R")}}},
                      {s("Modbus-2"), {{s(""), s(""), s(""), s("false"), s("true")}}},
                      {s("Modbus-3"), {{s(""), s(""), s(""), s("false"), s("false")}}}}
        << PathValues{{s("datas/0/startAddress0"), j("1")}, {s("datas/0/charReversed"), j("0")},
                      {s("datas/1/startAddress0"), j("0")}, {s("datas/1/charReversed"), j("1")},
                      {s("datas/2/startAddress0"), j("0")}, {s("datas/2/charReversed"), j("0")},
                      {s("datas/0/datas/0/permissions"), j("R")}};

    // Catalogue codes: either edition's code names the item; the save writes the meter's own.
    QTest::newRow("2007 meter given the 1997 code")
        << s("standard")
        << QByteArray(R"({"name":"D","protocol":"DLT645","datas":[{"protocolVersion":1,"slaveAddress":"12",
               "datas":[{"addr":"9010","name":"P","select":"true"}]}]})")
        << RoleTexts{}
        << PointTable{{s("DLT645-1"), {{s("12"), s("DLT645_2007")},
                                       {s("true"), s("Positive active total electrical energy"), s("P")}}}}
        << PathValues{{s("datas/0/protocolVersion"), QJsonValue(1)},
                      {s("datas/0/datas/0/addr"), j("00010000")},
                      {s("datas/0/datas/0/dataType"), j("XXXXXX.XX")}};
    QTest::newRow("1997 meter given the 2007 code")
        << s("standard")
        << QByteArray(R"({"name":"D","protocol":"DLT645","datas":[{"protocolVersion":2,"slaveAddress":"12",
               "datas":[{"addr":"00020000","name":"R","select":"false"}]}]})")
        << RoleTexts{}
        << PointTable{{s("DLT645-1"), {{s("12"), s("DLT645_1997")},
                                       {s("false"), s("Reverse active total electrical energy"), s("R")}}}}
        << PathValues{{s("datas/0/protocolVersion"), QJsonValue(2)},
                      {s("datas/0/datas/0/addr"), j("9020")},
                      {s("datas/0/datas/0/dataType"), j("XXXXXX.XX ")},
                      {s("datas/0/datas/0/select"), j("false")}};
    QTest::newRow("1997 meter given a 2007-only code")
        << s("standard")
        << QByteArray(R"({"name":"D","protocol":"DLT645","datas":[{"protocolVersion":2,
               "datas":[{"addr":"00000400","name":"C","select":"true"}]}]})")
        << RoleTexts{}
        << PointTable{{s("DLT645-1"), {{s(""), s("DLT645_1997")},
                                       {s("true"), s("Combination active power rate 4 electricity"), s("C")}}}}
        << PathValues{{s("datas/0/datas/0/name"), j("C")}, {s("datas/0/datas/0/addr"), absent},
                      {s("datas/0/datas/0/dataType"), absent}};
    QTest::newRow("unknown code: empty item, dropped on save")
        << s("standard")
        << QByteArray(R"({"name":"D","protocol":"DLT645","datas":[{"protocolVersion":1,
               "datas":[{"addr":"12345678","name":"X","select":"true"},{"name":"Y"}]}]})")
        << RoleTexts{}
        << PointTable{{s("DLT645-1"), {{s(""), s("DLT645_2007")}, {s("true"), s(""), s("X")},
                                       {s(""), s(""), s("Y")}}}}
        << PathValues{{s("datas/0/datas/0"), absent}};
    // protocolVersion is a number; 1 is the 2007 edition, everything else 1997.
    for (const auto &[file, edition, back] : {std::tuple{"2", "DLT645_1997", 2},
                                              std::tuple{"0", "DLT645_1997", 2},
                                              std::tuple{"\"1\"", "DLT645_1997", 2},
                                              std::tuple{"1.5", "DLT645_1997", 2},
                                              std::tuple{"1.0", "DLT645_2007", 1}}) {
        QTest::addRow("protocolVersion %s", file)
            << s("standard")
            << QByteArray("{\"name\":\"D\",\"protocol\":\"DLT645\",\"datas\":[{\"protocolVersion\":") + file + "}]}"
            << RoleTexts{}
            << PointTable{{s("DLT645-1"), {{s(""), s(edition)}}}}
            << PathValues{{s("datas/0/protocolVersion"), QJsonValue(back)}};
    }
    QTest::newRow("protocolVersion missing")
        << s("standard") << QByteArray(R"({"protocol":"DLT645","datas":[{}]})") << RoleTexts{}
        << PointTable{{s("DLT645-1"), {{s(""), s("DLT645_1997")}}}}
        << PathValues{{s("datas/0/protocolVersion"), QJsonValue(2)}, {s("datas/0/slaveAddress"), j("")}};

    // The communication time-out: TCP mode and DL/T 645 use 409, RTU mode 426.
    QTest::newRow("time-out, Modbus TCP")
        << s("standard")
        << QByteArray(R"({"protocol":"Modbus","modbus":"ModbusTCP","parameter":{"communicationTimeout":"1234","ip":"1.2.3.4"}})")
        << RoleTexts{{Role::CommunicationTimeout, s("1234")}, {Role::CommunicationTimeoutRtu, stale},
                     {Role::ModbusIp, s("1.2.3.4")}, {Role::SerialPort, s("")}}
        << PointTable{}
        << PathValues{{s("parameter/communicationTimeout"), j("1234")}, {s("parameter/ip"), j("1.2.3.4")},
                      {s("parameter/serialport"), absent}};
    QTest::newRow("time-out, Modbus RTU")
        << s("standard")
        << QByteArray(R"({"protocol":"Modbus","modbus":"ModbusRTU","parameter":{"communicationTimeout":"1234","serialport":"COM2"}})")
        << RoleTexts{{Role::CommunicationTimeout, stale}, {Role::CommunicationTimeoutRtu, s("1234")},
                     {Role::SerialPort, s("COM2")}, {Role::ModbusIp, s("")}}
        << PointTable{}
        << PathValues{{s("parameter/communicationTimeout"), j("1234")}, {s("parameter/ip"), absent},
                      {s("parameter/serialport"), j("COM2")}};
    QTest::newRow("time-out, DL/T 645")
        << s("standard")
        << QByteArray(R"({"protocol":"DLT645","parameter":{"communicationTimeout":"1234"}})")
        << RoleTexts{{Role::CommunicationTimeout, s("1234")}, {Role::CommunicationTimeoutRtu, stale}}
        << PointTable{} << PathValues{{s("parameter/communicationTimeout"), j("1234")}};
    QTest::newRow("time-out, other Modbus mode")
        << s("standard")
        << QByteArray(R"({"protocol":"Modbus","modbus":"ModbusASCII","parameter":{"communicationTimeout":"1234"}})")
        << RoleTexts{{Role::CommunicationTimeout, stale}, {Role::CommunicationTimeoutRtu, stale}}
        << PointTable{} << PathValues{{s("parameter"), QJsonValue(QJsonObject())}, {s("modbus"), j("ModbusASCII")}};

    // Missing keys are empty text; roles the file does not carry are left alone.
    RoleTexts emptyStandard{{Role::Protocol, s("")}, {Role::Modbus, s("")}, {Role::RtsEnable, s("false")},
                            {Role::CommunicationTimeout, s("")}, {Role::CommunicationTimeoutRtu, stale},
                            {Role::PointTable, stale}, {Role::BoxModel, stale}};
    for (int role : {Role::CollectionInterval, Role::SerialPort, Role::BaudRate, Role::DataBit,
                     Role::StopBit, Role::ParityBit, Role::CommunicationGap, Role::ModbusIp,
                     Role::ModbusPort, Role::ConnectionTimeout, Role::KeepAlive})
        emptyStandard.insert(role, QString());
    QTest::newRow("standard, empty object") << s("standard") << QByteArray("{}") << emptyStandard
                                            << untouched << PathValues{{s("name"), j("")}};

    RoleTexts emptyService{{Role::Authentication, stale}};
    for (int role = Role::ServiceProtocol; role <= Role::ServerKeyPassword; ++role) {
        if (role != Role::Authentication)
            emptyService.insert(role, QString());
    }
    QTest::newRow("service, empty object")
        << s("service") << QByteArray("{}") << emptyService << untouched
        << PathValues{{s("name"), j("")}, {s("port"), absent}};
    QTest::newRow("service, authentication 0")
        << s("service")
        << QByteArray(R"({"protocol":"IEC61850","enableSSL":"false","extendedParameters":{"authentication":"0","password":"p"}})")
        << RoleTexts{{Role::Authentication, trQ("None")}, {Role::Password, s("p")}} << untouched
        << PathValues{{s("extendedParameters/authentication"), absent}, {s("extendedParameters/password"), absent}};
    QTest::newRow("service, authentication 1")
        << s("service")
        << QByteArray(R"({"protocol":"IEC61850","enableSSL":"false","extendedParameters":{"authentication":"1","password":"p"}})")
        << RoleTexts{{Role::Authentication, trQ("Password")}, {Role::Password, s("p")}} << untouched
        << PathValues{{s("extendedParameters/authentication"), j("1")}, {s("extendedParameters/password"), j("p")}};
    QTest::newRow("service, authentication 2")
        << s("service")
        << QByteArray(R"({"protocol":"IEC61850","extendedParameters":{"authentication":"2"}})")
        << RoleTexts{{Role::Authentication, stale}} << untouched << PathValues{};
    QTest::newRow("service, certificates read whatever enableSSL says")
        << s("service")
        << QByteArray(R"({"protocol":"IEC61850","enableSSL":"false","extendedParameters":{"serverKey":"k","clientCertificate10":"c10","clientCertificatePath10":"p10"}})")
        << RoleTexts{{Role::ServerKey, s("k")}, {Role::clientCertificate(10), s("c10")},
                     {Role::clientCertificatePath(10), s("p10")}, {Role::clientCertificate(9), s("")}}
        << untouched << PathValues{{s("extendedParameters/serverKey"), absent}};

    RoleTexts emptyBox{{Role::BoxIp, s("")}, {Role::BoxModel, stale}, {Role::NtpServer, stale},
                       {Role::BoxTime, stale}};
    for (int role = Role::LanIp; role <= Role::LteOnOff; ++role)
        emptyBox.insert(role, QString());
    for (int role = Role::At1; role <= Role::At5; ++role)
        emptyBox.insert(role, stale);
    QTest::newRow("box, empty object") << s("box") << QByteArray("{}") << emptyBox << untouched
                                       << PathValues{{s("wifissid"), j("")}, {s("name"), j("")}};
    QTest::newRow("box, keys into roles 371 to 392 in order")
        << s("box") << QByteArray(R"({"ip":"1","lanIp":"2","wifissid":"s","lteOnOff":"on"})")
        << RoleTexts{{Role::BoxIp, s("1")}, {Role::LanIp, s("2")}, {Role::WifiSsid, s("s")},
                     {Role::WifiPassword, s("")}, {Role::LteOnOff, s("on")}}
        << untouched << PathValues{{s("wifissid"), j("s")}, {s("lteOnOff"), j("on")}};
}

void TestProjectJson::valueForms()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, element);
    QFETCH(RoleTexts, roles);
    QFETCH(PointTable, table);
    QFETCH(PathValues, resaved);

    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(element, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    QStandardItemModel model;
    ProjectBuilder p(model, QStringLiteral("P"), QString());
    QStandardItem *folder = kind == QLatin1String("standard") ? p.standard
                            : kind == QLatin1String("service") ? p.service
                                                               : p.box;
    QStandardItem *item = p.add(folder, object.value(Key::Name).toString());
    for (int role = 256; role <= 460; ++role)
        set(item, role, QStringLiteral("stale"));

    if (folder == p.standard)
        ProjectJson::loadStandardRecord(object, item);
    else if (folder == p.service)
        ProjectJson::loadServiceRecord(object, item);
    else
        ProjectJson::loadBoxRecord(object, item);

    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        QVERIFY2(item->data(it.key()).toString() == it.value(),
                 qPrintable(QStringLiteral("role %1: \"%2\"").arg(it.key()).arg(item->data(it.key()).toString())));
    if (!table.isEmpty()) {
        QVERIFY(item->data(Role::PointTable).canConvert<PointTable>());
        QCOMPARE(item->data(Role::PointTable).value<PointTable>(), table);
    }

    const QJsonObject root = ProjectJson::buildProjectJson(p.project);
    const QString array = folder == p.standard ? Key::Standards
                          : folder == p.service ? Key::Services
                                                : Key::Boxs;
    const QJsonValue written = root.value(array).toArray().at(0);
    for (auto it = resaved.cbegin(); it != resaved.cend(); ++it)
        QVERIFY2(valueAt(written, it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(" in ")
                            + QString::fromUtf8(QJsonDocument(written.toObject()).toJson(QJsonDocument::Compact))));
}

void TestProjectJson::pointTableKeysAreRenumberedInStringOrder()
{
    // Keys compare as text: a device with slaves 1, 2 and 10 writes them as 1, 10, 2, and
    // the loader numbers them afresh in file order.
    QStandardItemModel model;
    ProjectBuilder p(model, QStringLiteral("P"), QString());
    QStandardItem *device = p.addStandard(QStringLiteral("M"), QStringLiteral("Modbus"));
    set(device, Role::Modbus, QStringLiteral("ModbusTCP"));
    PointTable table;
    for (int n : {1, 2, 10})
        table.insert(QStringLiteral("Modbus-%1").arg(n),
                     {{QStringLiteral("s"), QString::number(n), QString(), false, false}});
    setPointTable(device, table);

    const QJsonObject root = ProjectJson::buildProjectJson(p.project);
    QStringList written;
    for (const QJsonValue &slave : valueAt(root, QStringLiteral("standards/0/datas")).toArray())
        written << slave.toObject().value(Key::StationNum).toString();
    QCOMPARE(written, (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("2")}));

    QStandardItem loaded;
    ProjectJson::loadStandardRecord(root.value(Key::Standards).toArray().at(0).toObject(), &loaded);
    const PointTable back = loaded.data(Role::PointTable).value<PointTable>();
    QCOMPARE(back.keys(), (QStringList{QStringLiteral("Modbus-1"), QStringLiteral("Modbus-2"),
                                       QStringLiteral("Modbus-3")}));
    QCOMPARE(back.value(QStringLiteral("Modbus-2")).at(0).at(1).toString(), QStringLiteral("10"));
    QCOMPARE(back.value(QStringLiteral("Modbus-3")).at(0).at(1).toString(), QStringLiteral("2"));

    // A file with twelve meters: file order 1..12 comes back as keys 1..12, so the tenth
    // meter sorts second from then on.
    QJsonArray meters;
    for (int n = 1; n <= 12; ++n)
        meters.append(QJsonObject{{Key::SlaveAddress, QString::number(n)}, {Key::ProtocolVersion, 1}});
    QStandardItem twelve;
    ProjectJson::loadStandardRecord(QJsonObject{{Key::Protocol, QStringLiteral("DLT645")}, {Key::Datas, meters}},
                                    &twelve);
    const PointTable dlt = twelve.data(Role::PointTable).value<PointTable>();
    QCOMPARE(dlt.size(), 12);
    QCOMPARE(dlt.value(QStringLiteral("DLT645-10")).at(0).at(0).toString(), QStringLiteral("10"));
    QCOMPARE(dlt.keys().at(1), QStringLiteral("DLT645-10"));
}

void TestProjectJson::mergeUpdatesInPlaceAndRemovesNothing()
{
    QStandardItemModel model;
    ProjectBuilder other(model, QStringLiteral("Other"), QStringLiteral("untouched"));
    ProjectBuilder open(model, QStringLiteral("Plant A"), QStringLiteral("kept description"),
                        QStringLiteral("/kept/dir"));
    QStandardItem *plc = open.addStandard(QStringLiteral("PLC-1"), QStringLiteral("Modbus"));
    set(plc, Role::ModbusIp, QStringLiteral("1.2.3.4"));
    QStandardItem *local = open.addStandard(QStringLiteral("Local only"), QStringLiteral("DLT645"));
    QStandardItem *iec = open.addService(QStringLiteral("IEC61850"), QStringLiteral("IEC61850"));
    set(iec, Role::ServicePort, QStringLiteral("999"));
    QStandardItem *box = open.addBox(QStringLiteral("Box-X"), QStringLiteral("10.0.0.9"));
    set(box, Role::BoxModel, QStringLiteral("Orvane 610"));
    open.addDataItem(QStringLiteral("live"));
    const QString otherBefore = dumpItem(model, other.project, 0);

    const QJsonObject file = goldenObject(QStringLiteral("modbus_tcp.json"));
    const ProjectJson::LoadOutcome outcome =
        ProjectJson::loadProjectIntoModel(&model, file, QStringLiteral("/file/dir"));
    QVERIFY(!outcome.createdProject);
    QCOMPARE(outcome.project, open.project);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(open.project->data(Role::ProjectDescription).toString(), QStringLiteral("kept description"));
    QCOMPARE(open.project->data(Role::ProjectPath).toString(), QStringLiteral("/kept/dir"));
    QCOMPARE(open.project->rowCount(), 4);

    // Same names: the very items are updated; nothing of the open project is removed.
    QCOMPARE(open.standard->rowCount(), 2);
    QCOMPARE(open.standard->child(0), plc);
    QCOMPARE(plc->data(Role::ModbusIp).toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(plc->data(Role::PointTable).value<PointTable>().size(), 2);
    QCOMPARE(open.standard->child(1), local);
    QCOMPARE(open.service->rowCount(), 1);
    QCOMPARE(iec->data(Role::ServicePort).toString(), QStringLiteral("102"));
    QCOMPARE(open.box->rowCount(), 1);
    QCOMPARE(box->data(Role::BoxModel).toString(), QStringLiteral("Orvane 610"));
    QCOMPARE(open.data->rowCount(), 1);
    QCOMPARE(dumpItem(model, other.project, 0), otherBefore);

    // New names are appended, with the icon of their kind.
    QJsonObject more = file;
    QJsonArray standards = more.value(Key::Standards).toArray();
    standards.append(QJsonObject{{Key::Name, QStringLiteral("New DLT")}, {Key::Protocol, QStringLiteral("DLT645")}});
    standards.append(QJsonObject{{Key::Name, QStringLiteral("Alien")}, {Key::Protocol, QStringLiteral("BACnet")}});
    more.insert(Key::Standards, standards);
    more.insert(Key::Boxs, QJsonArray{QJsonObject{{Key::Name, QStringLiteral("Box-Y")}}});
    ProjectJson::loadProjectIntoModel(&model, more, QStringLiteral("/file/dir"));
    QCOMPARE(open.standard->rowCount(), 4);
    QCOMPARE(open.standard->child(2)->text(), QStringLiteral("New DLT"));
    QVERIFY(!open.standard->child(2)->icon().isNull());
    QCOMPARE(open.standard->child(3)->text(), QStringLiteral("Alien"));
    QVERIFY(open.standard->child(3)->icon().isNull());
    QVERIFY(!open.standard->child(3)->data(Role::PointTable).isValid());
    QCOMPARE(open.box->rowCount(), 2);
    QCOMPARE(open.box->child(1)->text(), QStringLiteral("Box-Y"));

    // The same file again adds nothing and changes nothing.
    const QString once = dumpModel(model);
    ProjectJson::loadProjectIntoModel(&model, more, QStringLiteral("/file/dir"));
    QCOMPARE(dumpModel(model), once);

    // A file without a name merges into (or creates) the project with the empty name.
    ProjectJson::loadProjectIntoModel(&model, QJsonObject{}, QStringLiteral("/d"));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.item(2)->text(), QString());
    ProjectJson::loadProjectIntoModel(&model, QJsonObject{{Key::Description, QStringLiteral("x")}},
                                      QStringLiteral("/d"));
    QCOMPARE(model.rowCount(), 3);
}

void TestProjectJson::mergeFindsFoldersByText()
{
    // An open project that lacks folders gets them appended; devices still land in
    // "Standard", not in whatever folder happens to be child 0.
    QStandardItemModel model;
    auto *project = new QStandardItem(QStringLiteral("Plant A"));
    project->appendRow(new QStandardItem(Folder::Data));
    model.appendRow(project);
    ProjectJson::loadProjectIntoModel(&model, goldenObject(QStringLiteral("modbus_tcp.json")), QString());
    QCOMPARE(project->rowCount(), 4);
    QStringList folders;
    for (int i = 0; i < 4; ++i)
        folders << project->child(i)->text();
    QCOMPARE(folders, (QStringList{Folder::Data, Folder::Standard, Folder::Service, Folder::Box}));
    QCOMPARE(project->child(0)->rowCount(), 0);
    QCOMPARE(project->child(1)->child(0)->text(), QStringLiteral("PLC-1"));
    QCOMPARE(project->child(2)->child(0)->text(), QStringLiteral("IEC61850"));
}

void TestProjectJson::newProjectTakesFileDirectory()
{
    QStandardItemModel model;
    const ProjectJson::LoadOutcome outcome = ProjectJson::loadProjectIntoModel(
        &model, goldenObject(QStringLiteral("boxes.json")), QStringLiteral("/home/u/projects"));
    QVERIFY(outcome.createdProject);
    QStandardItem *project = outcome.project;
    QCOMPARE(project->text(), QStringLiteral("Two boxes"));
    QVERIFY(!project->icon().isNull());
    QCOMPARE(project->data(Role::ProjectPath).toString(), QStringLiteral("/home/u/projects"));
    QCOMPARE(project->data(Role::ProjectDescription).toString(),
             QString::fromUtf8("Zwei Boxen \u2013 \u4e24\u4e2a\u76d2\u5b50"));
    QStringList folders;
    for (int i = 0; i < project->rowCount(); ++i) {
        folders << project->child(i)->text();
        QVERIFY(!project->child(i)->icon().isNull());
    }
    QCOMPARE(folders, (QStringList{Folder::Standard, Folder::Service, Folder::Box, Folder::Data}));
    QCOMPARE(QDir::fromNativeSeparators(ProjectJson::projectFilePath(project)),
             QStringLiteral("/home/u/projects/Two boxes.json"));
    // Not in the file, so empty after loading: the model, AT texts, NTP server, box time.
    QStandardItem *boxA = project->child(2)->child(0);
    for (int role : {int(Role::BoxModel), int(Role::At1), int(Role::NtpServer), int(Role::BoxTime)})
        QVERIFY(!boxA->data(role).isValid());
    QVERIFY(!boxA->icon().isNull());
    QVERIFY(!project->child(1)->child(0)->icon().isNull()); // IEC61850
    QVERIFY(project->child(1)->child(1)->icon().isNull());  // a service of no known protocol
}

// Two elements of one name are two items: merged, the first would be lost with the next save.
// The window refuses such a file; deployment checks what it holds, every element of it.
void TestProjectJson::sameNamesStayApart()
{
    const QJsonObject devices = goldenObject(QStringLiteral("duplicate_devices.json"));
    const QJsonObject boxes = goldenObject(QStringLiteral("duplicate_boxes.json"));
    auto listed = [](const QVector<ProjectJson::DuplicateName> &found) {
        QStringList out;
        for (const ProjectJson::DuplicateName &d : found)
            out << d.folder + QLatin1Char('/') + d.name;
        return out;
    };
    QCOMPARE(listed(ProjectJson::duplicateNames(devices)), QStringList{QStringLiteral("Standard/PLC")});
    QCOMPARE(listed(ProjectJson::duplicateNames(boxes)), QStringList{QStringLiteral("Box/Box-A")});
    QCOMPARE(listed(ProjectJson::duplicateNames(goldenObject(QStringLiteral("modbus_tcp.json")))), QStringList());
    QJsonObject everywhere = devices;
    everywhere.insert(Key::Boxs, boxes.value(Key::Boxs));
    const QJsonObject unnamed{{Key::Protocol, QStringLiteral("IEC61850")}};
    everywhere.insert(Key::Services, QJsonArray{unnamed, unnamed, unnamed});
    QCOMPARE(listed(ProjectJson::duplicateNames(everywhere)),
             (QStringList{QStringLiteral("Standard/PLC"), QStringLiteral("Service/"), QStringLiteral("Box/Box-A")}));

    QStandardItemModel model;
    const ProjectJson::LoadOutcome outcome = ProjectJson::loadProjectIntoModel(&model, devices, QStringLiteral("/d"));
    QStandardItem *standards = childWithText(outcome.project, Folder::Standard);
    QCOMPARE(standards->rowCount(), 2);
    QCOMPARE(standards->child(0)->data(Role::ModbusIp).toString(), QStringLiteral("not-an-ip"));
    QCOMPARE(standards->child(1)->data(Role::ModbusIp).toString(), QStringLiteral("192.168.1.10"));
    const QByteArray saved = ProjectJson::projectFileBytes(outcome.project);
    QCOMPARE(QJsonDocument::fromJson(saved).object().value(Key::Standards).toArray().size(), 2);
    // Loaded again, each element updates the item it made.
    ProjectJson::loadProjectIntoModel(&model, devices, QStringLiteral("/d"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(standards->rowCount(), 2);
    QCOMPARE(ProjectJson::projectFileBytes(outcome.project), saved);
}

void TestProjectJson::fileIo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));

    // Reading is text mode: every CR byte is dropped.
    {
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write("{\r\n\"a\": \"x\ry\"\r\n}\r\n");
    }
    QByteArray bytes("stale");
    QVERIFY(ProjectFileIo::readFile(path, &bytes).ok());
    QCOMPARE(bytes, QByteArray("{\n\"a\": \"xy\"\n}\n"));

    for (const QString &bad : {dir.filePath(QStringLiteral("missing.json")), dir.path()}) {
        bytes = "stale";
        const ProjectFileIo::Result result = ProjectFileIo::readFile(bad, &bytes);
        QCOMPARE(result.stage, ProjectFileIo::Result::OpenFailed);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(bytes.isEmpty());
    }

    // Writing replaces the file whole and keeps its permissions.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(ProjectFileIo::writeFile(path, "new\n").ok());
    QCOMPARE(ProjectFileIo::readFile(path, &bytes).stage, ProjectFileIo::Result::Ok);
    QCOMPARE(bytes, QByteArray("new\n"));
    QCOMPARE(QFile::permissions(path) & 0xf0ff, QFileDevice::ReadOwner | QFileDevice::WriteOwner); // owner, group, others

    const ProjectFileIo::Result noDir =
        ProjectFileIo::writeFile(dir.filePath(QStringLiteral("gone/p.json")), "x");
    QCOMPARE(noDir.stage, ProjectFileIo::Result::OpenFailed);
    QVERIFY(!noDir.error.isEmpty());
}

void TestProjectJson::loadProjectFileStages_data()
{
    QTest::addColumn<QString>("source"); // "write": `content` into the file; "missing"; "huge"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("readStage");

    using Load = ProjectJson::FileLoad;
    using Read = ProjectFileIo::Result;
    const QByteArray none;
    QTest::newRow("missing file") << "missing" << none << int(Load::ReadFailed) << int(Read::OpenFailed);
    // A sparse file one byte over the limit: refused by its size, never read.
    QTest::newRow("too large") << "huge" << none << int(Load::ReadFailed) << int(Read::TooLarge);
    QTest::newRow("not JSON") << "write" << QByteArray("{\"name\": \"Plant B\", \"standards\": [")
                              << int(Load::NotJson) << int(Read::Ok);
    QTest::newRow("empty file") << "write" << none << int(Load::NotJson) << int(Read::Ok);
    QTest::newRow("array") << "write" << QByteArray("[{\"name\": \"Plant B\"}]") << int(Load::NotAnObject)
                           << int(Read::Ok);
    QTest::newRow("name leaving the directory") << "write" << QByteArray("{\"name\": \"../Plant B\"}")
                                                << int(Load::BadName) << int(Read::Ok);
    QTest::newRow("no name") << "write" << QByteArray("{\"description\": \"d\"}") << int(Load::BadName)
                             << int(Read::Ok);
    QTest::newRow("two devices of one name") << "write" << golden(QStringLiteral("duplicate_devices.json"))
                                             << int(Load::DuplicateNames) << int(Read::Ok);
    QTest::newRow("good file") << "write" << golden(QStringLiteral("modbus_rtu.json")) << int(Load::Loaded)
                               << int(Read::Ok);
}

void TestProjectJson::loadProjectFileStages()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, content);
    QFETCH(int, stage);
    QFETCH(int, readStage);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.json"));
    if (source != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        if (source == QLatin1String("huge"))
            QVERIFY(file.resize(ProjectFileIo::kProjectFileLimit + 1));
    }
    // An open project of another name: a failed load leaves it, and the model, as they were.
    QStandardItemModel model;
    buildModbusTcp(model);
    const QByteArray openBefore = ProjectJson::projectFileBytes(model.item(0));

    const ProjectJson::FileLoad load = ProjectJson::loadProjectFile(&model, path);
    QCOMPARE(int(load.stage), stage);
    QCOMPARE(int(load.read.stage), readStage);
    QCOMPARE(ProjectJson::projectFileBytes(model.item(0)), openBefore);
    switch (load.stage) {
    case ProjectJson::FileLoad::Loaded:
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(load.outcome.createdProject);
        QCOMPARE(load.outcome.project, model.item(1));
        QCOMPARE(load.outcome.project->data(Role::ProjectPath).toString(), QFileInfo(path).absolutePath());
        QCOMPARE(load.name, load.outcome.project->text());
        QCOMPARE(ProjectJson::projectFileBytes(load.outcome.project), content);
        return;
    case ProjectJson::FileLoad::ReadFailed:
        QVERIFY(!load.read.error.isEmpty());
        break;
    case ProjectJson::FileLoad::NotJson:
        QVERIFY(load.parseError.error != QJsonParseError::NoError);
        QVERIFY(!load.parseError.errorString().isEmpty());
        // Where the parser stopped: the truncated document ends at its last byte.
        QCOMPARE(load.parseError.offset, content.size());
        break;
    case ProjectJson::FileLoad::DuplicateNames:
        QCOMPARE(load.duplicates.size(), 1);
        QCOMPARE(load.duplicates.at(0).name, QStringLiteral("PLC"));
        break;
    case ProjectJson::FileLoad::BadName:
        QCOMPARE(load.name, QJsonDocument::fromJson(content).object().value(Key::Name).toString());
        break;
    case ProjectJson::FileLoad::NotAnObject:
        break;
    }
    QCOMPARE(model.rowCount(), 1);
}

void TestProjectJson::boundedRead_data()
{
    QTest::addColumn<QString>("source"); // "file", "fifo", or a path
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("error");

    const QByteArray four("abcd");
    QTest::newRow("exactly the limit") << "file" << four << int(ProjectFileIo::Result::Ok) << QString();
    QTest::newRow("one byte over") << "file" << QByteArray("abcde") << int(ProjectFileIo::Result::TooLarge)
                                   << "more than";
    QTest::newRow("empty") << "file" << QByteArray() << int(ProjectFileIo::Result::Ok) << QString();
    QTest::newRow("endless device") << "/dev/zero" << QByteArray() << int(ProjectFileIo::Result::TooLarge)
                                    << "more than";
    // Nobody writes to it: neither opening nor reading may wait past the deadline.
    QTest::newRow("fifo without writer") << "fifo" << QByteArray() << int(ProjectFileIo::Result::ReadFailed)
                                         << "did not end within 0.3 s";
    QTest::newRow("directory") << "dir" << QByteArray() << int(ProjectFileIo::Result::OpenFailed)
                               << "a directory";
}

void TestProjectJson::boundedRead()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, source);
    QFETCH(QByteArray, content);
    QFETCH(int, stage);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QString path = source;
    if (source == QLatin1String("file")) {
        path = dir.filePath(QStringLiteral("f"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    } else if (source == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (source == QLatin1String("dir")) {
        path = dir.path();
    }
    QByteArray bytes("stale");
    QElapsedTimer timer;
    timer.start();
    const ProjectFileIo::Result result = ProjectFileIo::readBounded(path, 4, &bytes, 300);
    QVERIFY(timer.elapsed() < 2000);
    QCOMPARE(int(result.stage), stage);
    if (result.ok()) {
        QCOMPARE(bytes, content);
        return;
    }
    QVERIFY(bytes.isEmpty());
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
#else
    QSKIP("FIFOs and /dev/zero are Unix files");
#endif
}

void TestProjectJson::fullDiskKeepsPreviousFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("fits the write buffer") << 2000;     // fails only while flushing
    QTest::newRow("larger than the buffer") << 100000;  // fails in write() with a short count
}

void TestProjectJson::fullDiskKeepsPreviousFile()
{
#ifdef Q_OS_UNIX
    // A file-size limit stands in for a disk that fills up part-way through the save.
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    QVERIFY(ProjectFileIo::writeFile(path, "previous\n").ok());

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 200;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProjectFileIo::Result result = ProjectFileIo::writeFile(path, QByteArray(size, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(result.stage, ProjectFileIo::Result::WriteFailed);
    QVERIFY(!result.error.isEmpty());
    QByteArray bytes;
    QVERIFY(ProjectFileIo::readFile(path, &bytes).ok());
    QCOMPARE(bytes, QByteArray("previous\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.json")});
#else
    QSKIP("needs a file-size limit to make the device fail");
#endif
}

void TestProjectJson::wrongScalarTypesReadAsEmpty_data()
{
    QTest::addColumn<QString>("goldenFile");
    for (const char *name : {"modbus_tcp.json", "modbus_rtu.json", "dlt645.json",
                             "iec61850_client_certs.json", "boxes.json"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestProjectJson::wrongScalarTypesReadAsEmpty()
{
    // Every scalar a number: the load completes and equals the load of the same document
    // with every text empty; nothing is half-done or dropped on the floor.
    QFETCH(QString, goldenFile);
    const QJsonObject file = goldenObject(goldenFile);
    const QJsonObject numbers = mapScalars(file, QJsonValue(42), QJsonValue(42)).toObject();
    const QJsonObject empties = mapScalars(file, QJsonValue(QString()), QJsonValue(42)).toObject();
    const QString loaded = loadedDump(numbers);
    QCOMPARE(loaded, loadedDump(empties));
    QVERIFY(loaded.contains(QStringLiteral("  Standard")));
}

void TestProjectJson::swappedContainersReadAsMissing_data()
{
    QTest::addColumn<QString>("goldenFile");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("replacement");
    QTest::addColumn<QJsonValue>("equivalent"); // undefined: the key removed

    const QJsonValue removed(QJsonValue::Undefined);
    const QJsonValue object{QJsonObject{{QStringLiteral("name"), QStringLiteral("x")}}};
    const QJsonValue array{QJsonArray{QStringLiteral("x"), QJsonArray{}}};
    auto row = [&](const char *file, const char *path, const QJsonValue &with, const QJsonValue &as) {
        QTest::addRow("%s %s", file, path) << QString::fromLatin1(file) << QString::fromLatin1(path) << with << as;
    };
    row("modbus_tcp.json", "standards", object, removed);
    row("modbus_tcp.json", "services", object, removed);
    row("boxes.json", "boxs", object, removed);
    row("modbus_tcp.json", "standards/0/parameter", array, removed);
    row("modbus_tcp.json", "standards/0/datas", object, removed);
    row("modbus_tcp.json", "standards/0/datas/1/datas", object, removed);
    row("dlt645.json", "standards/0/datas/1/datas", object, removed);
    row("dlt645.json", "services/0/extendedParameters", array, removed);
    row("modbus_tcp.json", "name", array, removed);
    row("modbus_tcp.json", "description", object, removed);
    // An array where an element object belongs reads as an empty object.
    row("modbus_tcp.json", "standards/0", array, QJsonObject());
    row("dlt645.json", "standards/0/datas/0", array, QJsonObject());
    row("dlt645.json", "standards/0/datas/0/datas/1", array, QJsonObject());
    row("boxes.json", "boxs/1", array, QJsonObject());
}

void TestProjectJson::swappedContainersReadAsMissing()
{
    QFETCH(QString, goldenFile);
    QFETCH(QString, path);
    QFETCH(QJsonValue, replacement);
    QFETCH(QJsonValue, equivalent);
    const QJsonObject file = goldenObject(goldenFile);
    const QStringList parts = path.split(QLatin1Char('/'));
    const QJsonObject swapped = replaceAt(file, parts, replacement).toObject();
    const QJsonObject expected = replaceAt(file, parts, equivalent).toObject();
    QVERIFY(swapped != file);
    QCOMPARE(loadedDump(swapped), loadedDump(expected));
}

QTEST_MAIN(TestProjectJson)
#include "tst_projectjson.moc"
