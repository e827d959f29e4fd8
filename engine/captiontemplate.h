#pragma once

#include "picture/metadata.h"
#include "platform/usererror.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What a caption may show of one picture; a value not known stays empty (or without value).
struct CaptionValues
{
    QString path; // the listed file
    int number = 0; // as on the sheet, from 1
    QDateTime date; // the capture time, else the file's
    QString make;
    QString model;
    QString lens;
    std::optional<double> focalLength; // mm
    std::optional<double> aperture; // the f-number
    std::optional<double> exposureTime; // seconds
    std::optional<int> iso;
    QSize pixelSize;
    std::optional<qint64> fileSize; // bytes
    std::optional<int> rating; // 0 to 5, -1 for a rejected picture
    QString label; // the colour label's name
    QString title;
    QString description;
    QStringList keywords;
    QString artist;
    QString copyright;
    std::optional<double> duration; // seconds, of a clip
    std::optional<double> framesPerSecond; // of a clip
    QString videoCodec; // of a clip, FFmpeg's short name
    std::optional<qint64> frameTime; // ms into the clip, of a frame sheet's cell
};

// The values of the listed file at path that its metadata gives; the number, the date, the
// pixel size and the file size are the caller's to add, as it knows them.
CaptionValues captionValuesFrom(const QString &path, const PictureMetadata &metadata);

// A template that is not one: an unknown field or a brace without its pair. The text names
// the fault and lists the fields.
class CaptionTemplateError : public UserError
{
public:
    using UserError::UserError;
};

// The lines of a caption, made from text and fields in braces: {stem}, {date:yyyy-MM-dd},
// {exposure} ... (captionFieldNames). A line break, or the two characters \n, separates lines;
// {{ and }} are braces of the text.
class CaptionTemplate
{
public:
    // Throws CaptionTemplateError.
    explicit CaptionTemplate(const QString &text);

    // The lines the template has, and so the lines its band holds.
    int lineCount() const { return int(m_lines.size()); }
    // The picture's lines, each value at most 200 characters without control characters; a
    // line that ends up empty is left out.
    QStringList lines(const CaptionValues &values) const;
    // The fields it names, each once, so that only what they show is read.
    QStringList fieldNames() const;

private:
    struct Part
    {
        QString text; // literal text
        QString format; // of {date:FORMAT}
        QString (*field)(const CaptionValues &values) = nullptr; // the field's value, if one
        QString name; // the field's
    };
    QList<QList<Part>> m_lines;
};

// Every field a template may name, in the order the error message lists them.
QStringList captionFieldNames();
