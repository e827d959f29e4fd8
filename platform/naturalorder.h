#pragma once

#include <QCollator>
#include <QString>

// The order file managers show names in: locale-aware, case-insensitive, numbers compared by
// value (IMG_2 before IMG_10). Under the C locale, which collates by code point and knows no
// numbers, English rules stand in.
QCollator naturalCollator();
