// Writes the program's button pictures and the empty-view background as BMP files
// into the folder given on the command line; with --icons, the program's icon as PNG
// files velmar_<size>.png in the sizes given after the folder instead. Run at build time with QT_QPA_PLATFORM=offscreen
// so no display is needed.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// BMP has no alpha, so pictures sit on the button face colour to look transparent.
const QColor kFace(0xF0, 0xF0, 0xF0);
const QColor kInk(0x30, 0x30, 0x30);
const QColor kTrace(0x1E, 0x5A, 0xC8);
const QColor kGreen(0x1E, 0x96, 0x32);
const QColor kRed(0xD2, 0x1E, 0x1E);
const QColor kDbFill(0xB4, 0xC8, 0xE6);
const QColor kFolder(0xF0, 0xC8, 0x50);

using Drawing = std::function<void(QPainter &, const QRectF &)>;

// A reflectogram-like line across the rectangle: probe pulse, decaying
// backscatter and one reflection, the shape the program is about.
QPolygonF reflectogram(const QRectF &r, int samples)
{
    QPolygonF line;
    for (int i = 0; i <= samples; ++i) {
        const double t = double(i) / samples;
        double v = 0.85 * std::exp(-3.0 * t);
        v += 0.15 * std::exp(-std::pow((t - 0.03) / 0.025, 2));
        v += 0.35 * std::exp(-std::pow((t - 0.68) / 0.03, 2));
        line << QPointF(r.left() + t * r.width(), r.bottom() - v * r.height());
    }
    return line;
}

// A white chart pane with a trace, as the program's plot area looks.
void drawPane(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(kTrace, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(reflectogram(r.adjusted(1.5, 1.5, -1.5, -1.5), 24));
}

// Measured points shared by the two approximation pictures, so only the joining differs.
QPolygonF measuredPoints()
{
    return QPolygonF({{3, 18}, {8, 9}, {13, 14}, {17, 6}, {21, 10}});
}

void drawDots(QPainter &p, const QPolygonF &pts)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    for (const QPointF &pt : pts)
        p.drawEllipse(pt, 1.8, 1.8);
}

// Smooth curve through the points (Catmull-Rom turned into cubic Béziers).
void drawSmooth(QPainter &p, const QRectF &)
{
    const QPolygonF pts = measuredPoints();
    QPainterPath path(pts.first());
    for (int i = 0; i + 1 < pts.size(); ++i) {
        const QPointF p0 = pts[i > 0 ? i - 1 : i];
        const QPointF p1 = pts[i];
        const QPointF p2 = pts[i + 1];
        const QPointF p3 = pts[i + 2 < pts.size() ? i + 2 : i + 1];
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    p.setPen(QPen(kTrace, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    drawDots(p, pts);
}

// The same points held as steps: what the trace looks like without approximation.
void drawSteps(QPainter &p, const QRectF &)
{
    const QPolygonF pts = measuredPoints();
    QPolygonF steps;
    for (int i = 0; i < pts.size(); ++i) {
        if (i > 0)
            steps << QPointF(pts[i].x(), pts[i - 1].y());
        steps << pts[i];
    }
    p.setPen(QPen(kTrace, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPolyline(steps);
    drawDots(p, pts);
}

// The database drum: body, bottom rim and a lighter top ellipse.
void drawCylinder(QPainter &p, const QRectF &r)
{
    const double cap = r.height() * 0.28;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + cap / 2);
    body.lineTo(r.left(), r.bottom() - cap / 2);
    body.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    body.lineTo(r.right(), r.top() + cap / 2);
    body.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kDbFill);
    p.drawPath(body);
    p.setBrush(kDbFill.lighter(120));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
}

// A bold arrow pointing down, its tip at the given point.
void drawArrowDown(QPainter &p, const QPointF &tip, double length, const QColor &color)
{
    const double head = length * 0.5;
    const double shaft = length * 0.18;
    const double wing = length * 0.38;
    const QPolygonF arrow({{tip.x() - shaft, tip.y() - length},
                           {tip.x() + shaft, tip.y() - length},
                           {tip.x() + shaft, tip.y() - head},
                           {tip.x() + wing, tip.y() - head},
                           tip,
                           {tip.x() - wing, tip.y() - head},
                           {tip.x() - shaft, tip.y() - head}});
    p.setPen(QPen(color.darker(140), 1));
    p.setBrush(color);
    p.drawPolygon(arrow);
}

void drawTwoScreens(QPainter &p, const QRectF &)
{
    drawPane(p, QRectF(2.5, 2.5, 19, 9));
    drawPane(p, QRectF(2.5, 12.5, 19, 9));
}

void drawOneScreen(QPainter &p, const QRectF &)
{
    drawPane(p, QRectF(2.5, 2.5, 19, 19));
}

// Opening the database: a folder with the database drum in it.
void drawOpen(QPainter &p, const QRectF &)
{
    p.setPen(QPen(kFolder.darker(160), 1));
    p.setBrush(kFolder.darker(110));
    p.drawPolygon(QPolygonF({{1.5, 5.5}, {8.5, 5.5}, {10.5, 7.5}, {20.5, 7.5}, {20.5, 20.5}, {1.5, 20.5}}));
    drawCylinder(p, QRectF(9.5, 2.5, 9, 12));
    p.setPen(QPen(kFolder.darker(160), 1));
    p.setBrush(kFolder);
    p.drawPolygon(QPolygonF({{4.5, 11.5}, {22.5, 11.5}, {20.5, 20.5}, {1.5, 20.5}}));
}

void drawPrinter(QPainter &p, const QRectF &)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 7));  // sheet waiting in the feeder
    p.setBrush(QColor(0x90, 0x90, 0x98));
    p.drawRoundedRect(QRectF(1.5, 8.5, 21, 9), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 14.5, 13, 7));  // printed sheet coming out
    p.setPen(QPen(kTrace, 1));
    p.drawLine(QPointF(7.5, 17), QPointF(16.5, 17));
    p.drawLine(QPointF(7.5, 19), QPointF(14.5, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(19, 11.5), 1.2, 1.2);
}

// Import: traces go into the database.
void drawImport(QPainter &p, const QRectF &)
{
    drawCylinder(p, QRectF(3.5, 10.5, 17, 12));
    drawArrowDown(p, QPointF(12, 15), 14, kGreen);
}

// Connect: the instrument with a trace on its screen and a cable ending in a plug.
void drawConnect(QPainter &p, const QRectF &)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xD8, 0xA0, 0x40));
    p.drawRoundedRect(QRectF(1.5, 2.5, 14, 12), 1.5, 1.5);
    drawPane(p, QRectF(3.5, 4.5, 10, 7));
    QPainterPath cable(QPointF(15.5, 9));
    cable.cubicTo(QPointF(21, 9), QPointF(8, 20), QPointF(14, 19.5));
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0x60, 0x60, 0x60));
    p.drawRect(QRectF(14, 17.5, 5, 4));
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1.2));
    p.drawLine(QPointF(19, 18.5), QPointF(22.5, 18.5));
    p.drawLine(QPointF(19, 20.5), QPointF(22.5, 20.5));
}

void drawAddCompare(QPainter &p, const QRectF &)
{
    p.setPen(QPen(kTrace, 1.3));
    p.drawPolyline(reflectogram(QRectF(0.5, 6, 15, 9), 32));
    p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(11, 0.5), QPointF(11, 8.5));
    p.drawLine(QPointF(7, 4.5), QPointF(15, 4.5));
}

void drawDelete(QPainter &p, const QRectF &)
{
    p.setPen(QPen(kRed, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void drawCheck(QPainter &p, const QRectF &)
{
    p.setPen(QPen(kGreen, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
}

// The instrument of the link window's lower half: a case with a small screen.
void drawInstrument(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xD8, 0xA0, 0x40));
    p.drawRoundedRect(r, 1.5, 1.5);
    drawPane(p, r.adjusted(2, 2, -2, -3));
}

// Writing into the instrument: from the database drum down into the instrument.
void drawWriteTraces(QPainter &p, const QRectF &)
{
    drawCylinder(p, QRectF(1.5, 1.5, 11, 12));
    drawInstrument(p, QRectF(17.5, 10.5, 13, 11));
    drawArrowDown(p, QPointF(15, 21), 13, kGreen);
}

// Reading from the instrument: up out of the instrument into the database drum.
void drawReadTraces(QPainter &p, const QRectF &)
{
    drawCylinder(p, QRectF(1.5, 1.5, 11, 12));
    drawInstrument(p, QRectF(17.5, 10.5, 13, 11));
    p.save();
    p.translate(15, 24);
    p.scale(1, -1);
    drawArrowDown(p, QPointF(0, 21), 13, kTrace);
    p.restore();
}

// Writing velocity factors: a table of values down into the instrument.
void drawWriteKu(QPainter &p, const QRectF &)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 11, 13));
    p.setPen(QPen(kTrace, 1));
    for (double y : {4.5, 7.5, 10.5})
        p.drawLine(QPointF(3.5, y), QPointF(10.5, y));
    drawInstrument(p, QRectF(17.5, 10.5, 13, 11));
    drawArrowDown(p, QPointF(15, 21), 13, QColor(0xE0, 0x80, 0x10));
}

// Shown while no trace is loaded: kept faint so it does not read as data.
void drawBackground(QPainter &p, const QRectF &r)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(0xF4, 0xF7, 0xFB));
    sky.setColorAt(1, QColor(0xD6, 0xE0, 0xEC));
    p.fillRect(r, sky);

    p.setPen(QPen(QColor(0xD4, 0xDE, 0xE8), 1));
    for (int x = 50; x < r.width(); x += 50)
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, r.height()));
    for (int y = 37; y < r.height(); y += 37)
        p.drawLine(QPointF(0, y + 0.5), QPointF(r.width(), y + 0.5));

    p.setPen(QPen(QColor(0x9A, 0xB0, 0xCC), 2.5));
    p.drawPolyline(reflectogram(r.adjusted(30, 60, -30, -40), 400));

    // Without fonts (a bare build machine) the picture is still useful as is.
    if (QFontDatabase::families().isEmpty())
        return;
    QFont font;
    font.setPixelSize(56);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x7F, 0x96, 0xB4));
    // Upper right stays clear of the curve, which falls away from the left.
    p.drawText(r.adjusted(0, 40, -50, 0), Qt::AlignRight | Qt::AlignTop, QStringLiteral("Velmar 4.0"));
}

// The program's icon: an instrument screen showing a reflectogram with its fault
// reflection, drawn on a 64-unit grid and scaled to each size.
QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    p.setPen(QPen(QColor(0x7A, 0x52, 0x14), 1.5));
    p.setBrush(QColor(0xD8, 0xA0, 0x40));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 9, 9); // the instrument's case
    const QRectF screen(8, 8, 48, 40);
    p.setPen(QPen(QColor(0x20, 0x28, 0x30), 1.5));
    p.setBrush(QColor(0x10, 0x30, 0x40));
    p.drawRoundedRect(screen, 3, 3);
    if (size >= 32) {
        p.setPen(QPen(QColor(0x2A, 0x55, 0x66), 0.8));
        for (double x = screen.left() + 12; x < screen.right(); x += 12)
            p.drawLine(QPointF(x, screen.top() + 2), QPointF(x, screen.bottom() - 2));
    }
    p.setPen(QPen(QColor(0x60, 0xF0, 0x70), size >= 32 ? 2.4 : 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(reflectogram(screen.adjusted(3, 5, -3, -4), 64));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0x40, 0x30));
    p.drawEllipse(QPointF(14, 55), 3, 3); // the two cursor keys
    p.setBrush(QColor(0x30, 0x60, 0xC0));
    p.drawEllipse(QPointF(24, 55), 3, 3);
    return image;
}

int writeIcons(const QDir &dir, const QList<int> &sizes, QTextStream &err)
{
    int failed = 0;
    for (int size : sizes) {
        const QString file = dir.filePath(QStringLiteral("velmar_%1.png").arg(size));
        if (!drawIcon(size).save(file, "PNG")) {
            err << "cannot write " << file << '\n';
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

struct Picture
{
    const char *file;
    int width;
    int height;
    Drawing draw;
};

bool write(const QDir &dir, const Picture &pic)
{
    QImage image(pic.width, pic.height, QImage::Format_RGB32);
    image.fill(kFace);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        pic.draw(p, QRectF(0, 0, pic.width, pic.height));
    }
    return image.save(dir.filePath(QString::fromLatin1(pic.file)), "BMP");
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    // --icons <folder> <size>...: the sizes are the build's, so its list of outputs
    // and the files written cannot part.
    const bool icons = args.size() >= 3 && args.at(1) == QLatin1String("--icons");
    QList<int> sizes;
    if (icons) {
        args.removeAt(1);
        for (const QString &arg : args.mid(2)) {
            bool ok = false;
            sizes << arg.toInt(&ok);
            if (!ok || sizes.last() <= 0) {
                err << "not an icon size: " << arg << '\n';
                return 2;
            }
        }
        args = args.mid(0, 2);
    }
    if (args.size() != 2) {
        err << "usage: mkpictures <output folder> | mkpictures --icons <output folder> <size>...\n";
        return 2;
    }
    QDir dir(args.at(1));
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "cannot create " << args.at(1) << '\n';
        return 1;
    }
    if (icons)
        return writeIcons(dir, sizes, err);

    const std::vector<Picture> pictures = {
        {"down_two.BMP", 24, 24, drawTwoScreens},
        {"down_one.BMP", 24, 24, drawOneScreen},
        {"APROCSIM.BMP", 24, 24, drawSmooth},
        {"NOT_APROCSIM.BMP", 24, 24, drawSteps},
        {"open.bmp", 24, 24, drawOpen},
        {"print.bmp", 24, 24, drawPrinter},
        {"import.bmp", 24, 24, drawImport},
        {"connect.bmp", 24, 24, drawConnect},
        {"add_compare.bmp", 16, 16, drawAddCompare},
        {"delete_trace.bmp", 16, 16, drawDelete},
        {"set_ku.bmp", 16, 16, drawCheck},
        {"write_traces.bmp", 32, 24, drawWriteTraces},
        {"read_traces.bmp", 32, 24, drawReadTraces},
        {"write_ku.bmp", 32, 24, drawWriteKu},
        {"background.bmp", 800, 444, drawBackground},
    };
    int failed = 0;
    for (const Picture &pic : pictures) {
        if (!write(dir, pic)) {
            err << "cannot write " << dir.filePath(QString::fromLatin1(pic.file)) << '\n';
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
