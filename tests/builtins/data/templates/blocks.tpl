$$StringBlock(line)$$
$%
Item % costs % (100%% sure)
%$
$$DocSection(row)$$
<tr><td>$$DocVar(item)$$</td><td>$$DocVar(n)$$</td></tr>
EndSection
<table>
$$ProcessBlock(result)[Run]$$
$%
Run(; m)
{
  m = Map();
  m["item"] = "cake";
  m["n"] = 3;
  TemplateSectionOutputDirect("row", m);
  m = Map();
  m["item"] = "tea";
  TemplateSectionOutputDirect("row", m);
  SetAppEnvField("result", TemplateStringFormat("line", "tea", 3));
  return 0;
}
%$
</table>
<!-- $$ProcessBlock(result)[Again]$$ -->
$%
Again()
{
  SetAppEnvField("result", StringFormat("a is now %d", GetAppEnvField("a") + 1));
  return 0;
}
%$
done
