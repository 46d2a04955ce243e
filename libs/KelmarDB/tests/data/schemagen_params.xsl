<?xml version="1.0" encoding="UTF-8"?>
<!-- Echoes the five parameters of the script generator and the root's name. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:param name="GenerateTables" select="'unset'"/>
  <xsl:param name="GenerateDropTables" select="'unset'"/>
  <xsl:param name="GenerateIndexes" select="'unset'"/>
  <xsl:param name="GenerateDropIndexes" select="'unset'"/>
  <xsl:param name="GenerateDefaultData" select="'unset'"/>
  <xsl:template match="/">
    <xsl:value-of select="concat(name(*), ' ', $GenerateTables, ' ', $GenerateDropTables, ' ', $GenerateIndexes,
                                 ' ', $GenerateDropIndexes, ' ', $GenerateDefaultData)"/>
  </xsl:template>
</xsl:stylesheet>
