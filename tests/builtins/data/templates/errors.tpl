start
$$ProcessBlock(result)[Run]$$
$%
Run()
{
  x = (1 + ;
}
%$
middle
$$ProcessBlock(result)[Boom]$$
$%
Boom()
{
  Throw("boom inside a block");
  return 0;
}
%$
$$ProcessBlock(none)[Missing]$$
$%
Other()
{
  return 0;
}
%$
end
