$$DocSection(greeting)$$
Hello, $$DocVar(who)$$!
EndSection
$$StringBlock(count)$$
$%
% has % blocks
%$
$$ProcessBlock(result)[Show]$$
$%
Show(; m)
{
  Echo(GetAppEnvField("who"));
  Echo(GetAppEnvField("greeting"));
  Echo(TemplateStringFormat("count", GetAppEnvField("who"), GetAppEnvField("n")));
  m = Map();
  m["who"] = "the section";
  TemplateSectionOutputDirect("greeting", m);
  SetAppEnvField("result", "shown");
  return 0;
}
%$
$$ProcessBlock(result)[Broken]$$
$%
Broken()
{
  return (;
}
%$
$$ProcessBlock(result)[Boom]$$
$%
Boom()
{
  Throw("a script error inside a block");
}
%$
