// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

// The answer to "inpread": 29 measured values for the Control panel's sensor table, the last
// five of which are the output states that set the tick marks of CheckOUT.
namespace InputReading {

inline constexpr int EntryCount = 29;
inline constexpr int OutputCount = 5;
inline constexpr int FirstOutputEntry = 24;

struct SensorCell
{
    int column;
    int row;
    const char *label; // the label cell to the left of it, as the form shows it
};

// Entry i of the reading goes to SensorCells[i]. Column 5 row 5 ("--") is not a value cell:
// the outputs start at row 6.
inline constexpr std::array<SensorCell, EntryCount> SensorCells = {{
    {1, 1, "Vin (ADC)"},   {1, 2, "PT1000 (ADC)"}, {1, 3, "INP1A (ADC)"}, {1, 4, "INP2A (ADC)"},
    {1, 5, "INP3A (ADC)"}, {1, 6, "Vin"},          {1, 7, "PT100"},       {1, 8, "INP1A"},
    {1, 9, "INP2A"},       {1, 10, "INP3A"},       {1, 11, "DTH t"},      {1, 12, "DTH w"},
    {3, 1, "DS1"},         {3, 2, "DS2"},          {3, 3, "DS3"},         {3, 4, "DS4"},
    {3, 5, "DS5"},         {3, 6, "DS6"},          {3, 7, "DS7"},         {3, 8, "DS8"},
    {5, 1, "INP1D"},       {5, 2, "INP2D"},        {5, 3, "INP3D"},       {5, 4, "INP4D"},
    {5, 6, "OUT0"},        {5, 7, "OUT1"},         {5, 8, "OUT2"},        {5, 9, "OUT3"},
    {5, 10, "OUT4"},
}};

struct Outcome
{
    // cellTexts[i] is the text of SensorCells[i], as the controller sent it.
    std::array<QString, EntryCount> cellTexts;
    // Tick state of CheckOUT item k. Applied without running the item-click handler, so a
    // reading never sends "on=" or "off=".
    std::array<bool, OutputCount> outputOn{};
};

// A reading with fewer than 29 items leaves the missing cells empty and their outputs
// unticked; extra items are ignored. No error.
Outcome read(const QList<QByteArray> &items);

} // namespace InputReading
